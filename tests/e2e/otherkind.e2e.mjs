// What a typed import dialog does with content of another kind: a world, a
// dynamic world, a behaviour or resource pack, or a zip without a pack,
// through the world, dynamic-world, add-on and texture pages of every
// composition that shows the button. Either the part lands where its record
// says and the project packages whole, or nothing changes (record, staged
// files, type, wizard) and the dialog says why. And in a mash-up, a pack
// loaded before the world stays whole when the world comes.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import {
  filesBelow,
  flatPng,
  TEXTURE_UUIDS,
  unzipBytes,
  unzipText,
  writeArtPictures,
  writeFiles,
  writeSkinPictures,
  writeTexturePackZip,
  zipEntries,
  zipFolder,
} from "./fixtures.mjs";
import { artPageAnswers, repoRoot, startSession, waitUntil } from "./webdriver.mjs";
import {
  BP_NAME,
  BP_UUIDS,
  PACK_FILES,
  REWRITTEN,
  RP_NAME,
  RP_UUIDS,
  WORLD_BINARIES,
  attachedPacks,
  card,
  checkStaged,
  composeProject,
  container,
  jpegSize,
  loadFromCard,
  packName,
  packageInto,
  packsFolder,
  savedProject,
  stepTo,
  waitForCard,
  waitForIcon,
  writeAddon,
  writeWorld,
} from "./worldpagepacks.e2e.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");
const english = JSON.parse(readFileSync(join(repoRoot, "ui/dictionaries/en.json"), "utf8"));
const REFUSED = english.pack.errors.import.refused;
/** What the dialog may say of a source that holds no pack. */
const NO_PACK = [english.pack.errors.import.notValidPack, english.pack.import.noCompatibleContentFound];

const ART_SLOTS = ["keyArt", "partnerArt", "packIcon"];

/** Every input of the table, written once into `home` (the plain world before the dynamic one). */
function writeInputs(home) {
  const world = writeWorld(home, false);
  const dynamicWorld = writeWorld(home, true);
  const addon = writeAddon(home);
  const texture = join(home, "Old Glow.zip");
  writeTexturePackZip(home, texture, flatPng(256, 256, [230, 180, 60]), "Old Glow");
  writeFiles(join(home, "nopack"), {
    "notes/readme.txt": "Nothing to import here.\n",
    "pictures/photo.png": flatPng(32, 32, [10, 200, 10]),
  });
  const noPack = join(home, "Notes.zip");
  zipFolder(join(home, "nopack"), noPack);
  return { world, dynamicWorld, ...addon, texture, noPack };
}

const sha1 = (path) => createHash("sha1").update(readFileSync(path)).digest("hex");

/** A temporary file of the program's: a save under way writes one and renames it over its target. */
const TEMPORARY = /(^|\/)\.tessivar-[0-9a-f]{16}-\d+\.tmp$/;

/**
 * What a refused import must leave as it was: the saved record (but its
 * save time), every file of the project's folder, the page and the wizard.
 * The folder is read between saves, when it holds no temporary file.
 */
async function projectState(session) {
  const { record, files } = await waitUntil(
    () => {
      const saved = savedProject(session, () => true);
      assert.ok(saved, "a saved project");
      const folder = dirname(saved.out);
      try {
        const names = filesBelow(folder).filter((name) => name !== "project.json");
        if (names.some((name) => TEMPORARY.test(name))) return null;
        const files = Object.fromEntries(names.map((name) => [name, sha1(join(folder, name))]));
        // A save that began meanwhile: read again once it is done.
        if (filesBelow(folder).some((name) => TEMPORARY.test(name))) return null;
        // The save time may move with any save; nothing else may.
        return { record: { ...saved.project, dateUpdated: null }, files };
      } catch (error) {
        if (error.code === "ENOENT") return null;
        throw error;
      }
    },
    { what: "the project's folder between saves", timeoutMs: 30000 },
  );
  const steps = await session.execute(
    "return [...document.querySelectorAll('[data-testid^=progress-step-]')].map((step) => step.textContent);",
  );
  return { record, files, steps, url: await session.url() };
}

const toastTexts = () =>
  "return [...document.querySelectorAll('[data-sonner-toast]')].map((toast) => toast.textContent);";

async function closeDialog(session) {
  await session.click('[data-testid=import-dialog] [aria-label="Close"]');
  await waitUntil(
    async () =>
      !(await session.execute("return Boolean(document.querySelector('[data-testid=import-dialog]'));")),
    { what: "the import dialog closed", timeoutMs: 15000 },
  );
}

/** Opens the dialog from a button and picks the next answer of the open dialog. */
async function openFrom(session, button) {
  await session.press(`[data-testid=${button}]`);
  await session.waitFor("[data-testid=import-dialog]");
  await session.click("[data-testid=open-file-button]");
}

/** Imports the next answer from `button` whatever the dialog lists, and waits for the dialog to close. */
async function importFrom(session, button) {
  await openFrom(session, button);
  await waitUntil(
    () =>
      session.execute("return document.querySelector('[data-testid=import-button]')?.disabled === false;"),
    { what: "Import enabled by the analysed flags", timeoutMs: 20000 },
  );
  await session.click("[data-testid=import-button]");
  await waitUntil(
    async () =>
      !(await session.execute("return Boolean(document.querySelector('[data-testid=import-dialog]'));")),
    { what: "the import dialog closed after the import", timeoutMs: 30000 },
  );
}

/**
 * The import from `button` is refused: Import stays enabled (it follows the
 * import flags), pressing it shows why, the dialog stays open, and once it is
 * closed nothing of the project has changed.
 */
export async function refusedFrom(session, button, refusal, { twice = false } = {}) {
  const before = await projectState(session);
  await openFrom(session, button);
  await waitUntil(
    () =>
      session.execute("return document.querySelector('[data-testid=import-button]')?.disabled === false;"),
    { what: "Import enabled by the analysed flags", timeoutMs: 20000 },
  );
  const shown = async () =>
    (await session.execute(toastTexts())).some((text) => text.includes(REFUSED[refusal]));
  for (const press of twice ? [1, 2] : [1]) {
    // The second press meets the same truth: the first toast is let go first, so a new one tells.
    if (press === 2)
      await waitUntil(async () => !(await shown()), { what: "the first toast gone", timeoutMs: 30000 });
    await session.click("[data-testid=import-button]");
    await waitUntil(shown, { what: `"${REFUSED[refusal]}" shown (press ${press})`, timeoutMs: 30000 });
    assert.ok(
      await session.execute("return Boolean(document.querySelector('[data-testid=import-dialog]'));"),
      "the dialog stays open",
    );
  }
  await session.screenshot(join(screenshots, `other-kind-refused-${refusal}.png`));
  await closeDialog(session);
  assert.deepEqual(
    await projectState(session),
    before,
    `nothing changed after the refused import from ${button}`,
  );
}

/** A source without a pack: nothing to import, the dialog says so, and nothing changes. */
async function nothingFrom(session, button) {
  const before = await projectState(session);
  await openFrom(session, button);
  await waitUntil(
    async () => {
      const shown = [
        ...(await session.execute(toastTexts())),
        await session.execute(
          "return document.querySelector('[data-testid=import-dialog]')?.textContent ?? '';",
        ),
      ];
      return shown.some((text) => NO_PACK.some((said) => text.includes(said)));
    },
    { what: "the dialog saying there is no pack", timeoutMs: 20000 },
  );
  assert.equal(
    await session.execute("return document.querySelector('[data-testid=import-button]')?.disabled;"),
    true,
    "Import disabled without a pack",
  );
  await closeDialog(session);
  assert.deepEqual(
    await projectState(session),
    before,
    `nothing changed after the source without a pack from ${button}`,
  );
}

/** The open-dialog answers before a walk's own: the art page's pictures and, with skins, the skin files. */
function startAnswers(home, skins) {
  const pictures = writeArtPictures(home, [150, 70, 40]);
  return [
    ...artPageAnswers(pictures, ART_SLOTS),
    ...(skins ? [{ dialog: "open", answer: writeSkinPictures(home, ["Red Knight", "Blue Mage"]) }] : []),
  ];
}

/** Runs one composition's walk in a fresh program; `answers` are the walk's own dialog answers. */
async function walk(name, { tiles, skins = false }, answers, steps) {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const inputs = writeInputs(home);
  const zip = join(home, "downloads", `${name}.zip`);
  const session = await startSession({
    home,
    dialogAnswers: [...startAnswers(home, skins), ...answers(inputs, zip)],
  });
  try {
    await composeProject(session, tiles, ART_SLOTS, skins);
    await steps(session, zip);
  } catch (error) {
    await session.screenshot(join(screenshots, `other-kind-${name}-failure.png`)).catch(() => undefined);
    error.message = `${name}: ${error.message}`;
    throw error;
  } finally {
    await session.close();
  }
}

const open = (answer) => ({ dialog: "open", answer });
const save = (answer) => ({ dialog: "save", answer });

/** The top folders of `Content/` in the package. */
async function contentFolders(zip) {
  const entries = await zipEntries(zip);
  assert.deepEqual([...new Set(entries.map((entry) => entry.split("/")[0]))].sort(), [
    "Content",
    "Marketing Art",
    "Store Art",
  ]);
  return [
    ...new Set(
      entries.filter((e) => e.startsWith("Content/") && !e.endsWith("/")).map((e) => e.split("/")[1]),
    ),
  ].sort();
}

/** The world's own files in the package's template; a dynamic world's terrain stays out. */
async function checkWorldFiles(zip, dynamic) {
  for (const [name, bytes] of Object.entries(WORLD_BINARIES)) {
    const entry = `Content/world_template/${name}`;
    if (name.startsWith("db/") && dynamic) {
      assert.ok(!(await zipEntries(zip)).includes(entry), `${entry} left out`);
      continue;
    }
    assert.ok(Buffer.from(bytes).equals(await unzipBytes(zip, entry)), `${entry} unchanged`);
  }
  assert.deepEqual(jpegSize(await unzipBytes(zip, "Content/world_template/world_icon.jpeg")), [800, 450]);
}

/** Every file of the pack below `folder` of the package, the rewritten ones by name, the others byte for byte. */
async function checkPackFiles(zip, folder, pack) {
  const entries = await zipEntries(zip);
  for (const [name, content] of Object.entries(PACK_FILES[pack])) {
    assert.ok(entries.includes(`${folder}/${name}`), `${folder}/${name} in the package`);
    if (!REWRITTEN.has(name)) {
      assert.ok(Buffer.from(content).equals(await unzipBytes(zip, `${folder}/${name}`)), `${name} unchanged`);
    }
  }
  const icon = await unzipBytes(zip, `${folder}/pack_icon.png`);
  assert.deepEqual([icon.readUInt32BE(16), icon.readUInt32BE(20)], [256, 256], `${pack} icon`);
}

/** Nothing of a pack's files at the root of `Content/` or of the template. */
async function checkNoStrayFiles(zip) {
  const entries = await zipEntries(zip);
  const stray = Object.keys({ ...PACK_FILES[BP_NAME], ...PACK_FILES[RP_NAME] })
    .filter((name) => !["manifest.json", "pack_icon.png"].includes(name) && !name.startsWith("texts/"))
    .flatMap((name) => [`Content/${name}`, `Content/world_template/${name}`])
    .filter((entry) => entries.includes(entry));
  assert.deepEqual(stray, [], "pack files at the root of Content/ or of the template");
}

/** The texture pack, whole, in one folder of `Content/resource_packs/` (named after the package). */
async function checkTexturePack(zip) {
  const entries = await zipEntries(zip);
  const textures = entries.filter((e) =>
    /^Content\/resource_packs\/[^/]+\/textures\/blocks\/stone\.png$/.test(e),
  );
  assert.equal(textures.length, 1, `one texture pack in ${entries.join(", ")}`);
  const root = textures[0].slice(0, -"textures/blocks/stone.png".length);
  const manifest = JSON.parse(await unzipText(zip, `${root}manifest.json`));
  assert.equal(manifest.header.uuid, TEXTURE_UUIDS.header);
}

async function loadTexture(session) {
  await loadFromCard(session, "texture-load", ["texturePack"]);
  await session.waitFor("[data-testid=page-texture-pack][data-loaded=true]", 30000);
}

/** The add-on page: a world and a dynamic world are refused, a zip without a pack changes nothing; its own packs package alone. */
const addonWalk = () =>
  walk(
    "add-on",
    { tiles: ["add_on"] },
    (inputs, zip) => [
      open(inputs.world),
      open(inputs.dynamicWorld),
      open(inputs.noPack),
      open(inputs.mcaddon),
      save(zip),
    ],
    async (session, zip) => {
      await session.step("next");
      await session.waitForPath("/project/addon/", "the add-on page");
      await refusedFrom(session, "bp-card-load", "addonWithWorld", { twice: true });
      await refusedFrom(session, "rp-card-load", "addonWithWorld");
      await nothingFrom(session, "bp-card-load");
      await loadFromCard(session, "bp-card-load", ["behaviorPack", "resourcePack"]);
      for (const slot of ["behaviorPack", "resourcePack"]) await waitForCard(session, "ADDON", slot, true);
      await packageInto(session, zip);
      assert.deepEqual(await contentFolders(zip), ["behavior_packs", "resource_packs"]);
      const entries = await zipEntries(zip);
      for (const pack of [BP_NAME, RP_NAME]) {
        const manifest = entries.find(
          (e) => e.endsWith(`/${pack}/manifest.json`) || e.includes(`${pack}/manifest`),
        );
        assert.ok(manifest, `${pack} in ${entries.join(", ")}`);
        await checkPackFiles(zip, manifest.slice(0, -"/manifest.json".length), pack);
      }
      await checkNoStrayFiles(zip);
    },
  );

/**
 * The texture page of a texture project: a behaviour pack is refused (no
 * world to hold it), a zip without a pack changes nothing, a world lands as
 * the project's world (world and texture), then a dynamic world is refused
 * beside it; the package holds the world and the texture pack.
 */
const textureWalk = () =>
  walk(
    "texture",
    { tiles: ["texture"] },
    (inputs, zip) => [
      open(inputs.bpPack),
      open(inputs.noPack),
      open(inputs.world),
      open(inputs.dynamicWorld),
      open(inputs.texture),
      save(zip),
    ],
    async (session, zip) => {
      await session.step("next");
      await session.waitForPath("/project/texture-pack/", "the texture page");
      await refusedFrom(session, "texture-load", "noPlaceForPacks");
      await nothingFrom(session, "texture-load");
      await importFrom(session, "texture-load");
      const landed = await waitUntil(
        () => savedProject(session, (project) => project.worldPack?.world?.importType === "FILE"),
        { what: "project.json with the world", timeoutMs: 30000 },
      );
      assert.equal(landed.project.packType, "world_texture");
      assert.ok(
        existsSync(join(landed.out, "Content/world_template/level.dat")),
        "the world staged in the template",
      );
      await refusedFrom(session, "texture-load", "dynamicWorldBesideWorld");
      await loadTexture(session);
      await stepTo(session, "prev", "/project/world/");
      await session.waitForWorldCard("WORLD", 30000);
      await packageInto(session, zip);
      assert.deepEqual(await contentFolders(zip), ["resource_packs", "world_template"]);
      await checkWorldFiles(zip, false);
      await checkTexturePack(zip);
    },
  );

/** A dynamic world through the texture page of a texture project: dynamic world and texture, packaged whole. */
const textureDynamicWalk = () =>
  walk(
    "texture-dynamic",
    { tiles: ["texture"] },
    (inputs, zip) => [open(inputs.dynamicWorld), open(inputs.texture), save(zip)],
    async (session, zip) => {
      await session.step("next");
      await session.waitForPath("/project/texture-pack/", "the texture page");
      await importFrom(session, "texture-load");
      const landed = await waitUntil(
        () => savedProject(session, (project) => project.dynamicWorldPack?.world?.importType === "FILE"),
        { what: "project.json with the dynamic world", timeoutMs: 30000 },
      );
      assert.equal(landed.project.packType, "dynamic_world_texture");
      assert.equal(landed.project.worldPack, null, "no world beside the dynamic world");
      await loadTexture(session);
      await stepTo(session, "prev", "/project/dynamic/");
      await session.waitForWorldCard("DYNAMIC_WORLD", 30000);
      await packageInto(session, zip);
      assert.deepEqual(await contentFolders(zip), ["resource_packs", "world_template"]);
      await checkWorldFiles(zip, true);
      await checkTexturePack(zip);
    },
  );

/**
 * A mash-up's texture page: a behaviour pack lands in the world (recorded,
 * staged and shown on its card with its icon), a dynamic world is refused,
 * a zip without a pack changes nothing; the package attaches the pack.
 */
const mashupTextureWalk = () =>
  walk(
    "mashup-texture",
    { tiles: ["mashup"], skins: true },
    (inputs, zip) => [
      open(inputs.world),
      open(inputs.bpPack),
      open(inputs.dynamicWorld),
      open(inputs.noPack),
      open(inputs.texture),
      save(zip),
    ],
    async (session, zip) => {
      await stepTo(session, "next", "/project/world/");
      await loadFromCard(session, "world-card-load", ["worldPack"]);
      await session.waitForWorldCard("WORLD", 30000);
      await stepTo(session, "next", "/project/texture-pack/");
      await importFrom(session, "texture-load");
      const landed = await waitUntil(
        () => savedProject(session, (project) => project.worldPack?.behaviorPack?.importType === "FILE"),
        { what: "project.json with the behaviour pack", timeoutMs: 30000 },
      );
      checkStaged(landed.out, landed.project.worldPack.behaviorPack, "behaviorPack");
      assert.ok(
        !existsSync(join(landed.out, "Content/world_template/manifest.json")),
        "nothing at the template's root",
      );
      assert.ok(!existsSync(join(landed.out, "Content/manifest.json")), "nothing at the root of Content/");
      await refusedFrom(session, "texture-load", "dynamicWorldBesideWorld");
      await nothingFrom(session, "texture-load");
      await loadTexture(session);
      await stepTo(session, "prev", "/project/world/");
      await waitForCard(session, "WORLD", "behaviorPack", true);
      assert.deepEqual(await waitForIcon(session, "behaviorPack"), [256, 256]);
      await packageInto(session, zip);
      assert.deepEqual(await contentFolders(zip), ["resource_packs", "skin_pack", "world_template"]);
      await checkPackFiles(zip, `Content/world_template/behavior_packs/${BP_NAME}`, BP_NAME);
      const attached = await attachedPacks(zip);
      assert.deepEqual(
        attached.behavior.map((entry) => entry.pack_id),
        [BP_UUIDS[0]],
      );
      await checkNoStrayFiles(zip);
    },
  );

/** A world project's world page: a dynamic world is refused beside the loaded world, a zip without a pack changes nothing. */
const worldWalk = () =>
  walk(
    "world",
    { tiles: ["world"] },
    (inputs) => [open(inputs.world), open(inputs.dynamicWorld), open(inputs.noPack)],
    async (session) => {
      await session.step("next");
      await session.waitForPath("/project/world/", "the world page");
      await loadFromCard(session, "world-card-load", ["worldPack"]);
      await session.waitForWorldCard("WORLD", 30000);
      await waitUntil(
        () => savedProject(session, (project) => project.worldPack?.world?.importType === "FILE"),
        {
          what: "project.json with the world",
          timeoutMs: 30000,
        },
      );
      await refusedFrom(session, "bp-card-load", "dynamicWorldBesideWorld");
      await nothingFrom(session, "bp-card-load");
    },
  );

/**
 * The other compositions, one fresh program each: what their typed dialogs
 * refuse changes nothing, and a world on the texture page of a
 * texture-and-skin project makes a mash-up that packages whole.
 */
const otherCompositionWalks = [
  () =>
    walk(
      "world-skin",
      { tiles: ["world", "skin"] },
      (inputs) => [open(inputs.dynamicWorld), open(inputs.noPack)],
      async (session) => {
        await stepTo(session, "next", "/project/world/");
        await refusedFrom(session, "world-card-load", "dynamicWorldBesideWorld");
        await nothingFrom(session, "rp-card-load");
      },
    ),
  () =>
    walk(
      "dynamic-world",
      { tiles: ["dynamic_world"] },
      (inputs) => [open(inputs.world), open(inputs.noPack)],
      async (session) => {
        await stepTo(session, "next", "/project/dynamic/");
        await refusedFrom(session, "bp-card-load", "worldBesideDynamicWorld");
        await nothingFrom(session, "world-card-load");
      },
    ),
  () =>
    walk(
      "world-texture",
      { tiles: ["world", "texture"] },
      (inputs) => [open(inputs.dynamicWorld), open(inputs.noPack)],
      async (session) => {
        await stepTo(session, "next", "/project/texture-pack/");
        await refusedFrom(session, "texture-load", "dynamicWorldBesideWorld");
        await nothingFrom(session, "texture-load");
      },
    ),
  () =>
    walk(
      "dynamic-world-texture",
      { tiles: ["dynamic_world", "texture"] },
      (inputs) => [open(inputs.world)],
      async (session) => {
        await stepTo(session, "next", "/project/texture-pack/");
        await refusedFrom(session, "texture-load", "worldBesideDynamicWorld");
      },
    ),
  () =>
    walk(
      "texture-skin",
      { tiles: ["texture", "skin"], skins: true },
      (inputs, zip) => [open(inputs.bpPack), open(inputs.world), open(inputs.texture), save(zip)],
      async (session, zip) => {
        await stepTo(session, "next", "/project/texture-pack/");
        await refusedFrom(session, "texture-load", "noPlaceForPacks");
        await importFrom(session, "texture-load");
        const landed = await waitUntil(
          () => savedProject(session, (project) => project.worldPack?.world?.importType === "FILE"),
          { what: "project.json with the world", timeoutMs: 30000 },
        );
        assert.equal(landed.project.packType, "mashup");
        await loadTexture(session);
        await stepTo(session, "prev", "/project/world/");
        await session.waitForWorldCard("WORLD", 30000);
        await packageInto(session, zip);
        assert.deepEqual(await contentFolders(zip), ["resource_packs", "skin_pack", "world_template"]);
        await checkWorldFiles(zip, false);
        await checkTexturePack(zip);
      },
    ),
];

/**
 * Dynamic world with skins: a plain world on the dynamic world's LOAD WORLD
 * PACK is refused (never a second world part); the dynamic world then loads
 * and the project packages.
 */
const dynamicWorldSkinWalk = () =>
  walk(
    "dynamic-world-skin",
    { tiles: ["dynamic_world", "skin"], skins: true },
    (inputs, zip) => [open(inputs.world), open(inputs.dynamicWorld), save(zip)],
    async (session, zip) => {
      await stepTo(session, "next", "/project/dynamic/");
      await refusedFrom(session, "world-card-load", "worldBesideDynamicWorld", { twice: true });
      const refused = savedProject(session, () => true).project;
      assert.equal(refused.worldPack, null, "no world part");
      assert.equal(refused.packType, "dynamic_world_skin");
      await loadFromCard(session, "world-card-load", ["dynamicWorldPack"]);
      await session.waitForWorldCard("DYNAMIC_WORLD", 30000);
      const loaded = await waitUntil(
        () => savedProject(session, (project) => project.dynamicWorldPack?.world?.importType === "FILE"),
        { what: "project.json with the dynamic world", timeoutMs: 30000 },
      );
      assert.equal(loaded.project.worldPack, null);
      await packageInto(session, zip);
      assert.deepEqual(await contentFolders(zip), ["skin_pack", "world_template"]);
      await checkWorldFiles(zip, true);
    },
  );

/**
 * A mash-up's world page: a pack loaded from its card before the world, then
 * the world: the pack stays whole (record, staged files, card with its icon),
 * and the package holds exactly the packs the page shows, each attached.
 */
const packBeforeWorldWalk = (slot) =>
  walk(
    `mashup-${slot}-before-world`,
    { tiles: ["mashup"], skins: true },
    (inputs, zip) => [
      open(slot === "behaviorPack" ? inputs.bpPack : inputs.rpPack),
      open(inputs.world),
      open(inputs.texture),
      save(zip),
    ],
    async (session, zip) => {
      const other = slot === "behaviorPack" ? "resourcePack" : "behaviorPack";
      await stepTo(session, "next", "/project/world/");
      await loadFromCard(session, `${card(slot)}-load`, [slot]);
      await waitForCard(session, "WORLD", slot, true);
      assert.deepEqual(await waitForIcon(session, slot), [256, 256]);
      await loadFromCard(session, "world-card-load", ["worldPack"]);
      await session.waitForWorldCard("WORLD", 30000);
      await waitForCard(session, "WORLD", slot, true);
      await waitForCard(session, "WORLD", other, false);
      assert.deepEqual(await waitForIcon(session, slot), [256, 256]);
      const kept = await waitUntil(
        () =>
          savedProject(
            session,
            (project) =>
              project.worldPack?.world?.importType === "FILE" &&
              project.worldPack?.[slot]?.importType === "FILE",
          ),
        { what: "project.json with the world and the pack", timeoutMs: 30000 },
      );
      checkStaged(kept.out, container(kept.project, false)[slot], slot);
      await session.screenshot(join(screenshots, `other-kind-${slot}-before-world.png`));
      await stepTo(session, "next", "/project/texture-pack/");
      await loadTexture(session);
      await packageInto(session, zip);
      assert.deepEqual(await contentFolders(zip), ["resource_packs", "skin_pack", "world_template"]);
      await checkWorldFiles(zip, false);
      const folder = `Content/world_template/${packsFolder(slot)}/${packName(slot)}`;
      await checkPackFiles(zip, folder, packName(slot));
      // Exactly the packs the page shows: this one, and none of the other kind.
      const entries = await zipEntries(zip);
      const held = (kind) =>
        entries.filter(
          (e) => e.startsWith(`Content/world_template/${kind}/`) && e.endsWith("/manifest.json"),
        );
      assert.deepEqual(held(packsFolder(slot)), [`${folder}/manifest.json`]);
      assert.deepEqual(held(packsFolder(other)), []);
      const attached = await attachedPacks(zip);
      const [mine, theirs] = slot === "behaviorPack" ? ["behavior", "resource"] : ["resource", "behavior"];
      assert.deepEqual(
        attached[mine].map((entry) => entry.pack_id),
        [slot === "behaviorPack" ? BP_UUIDS[0] : RP_UUIDS[0]],
      );
      assert.deepEqual(attached[theirs], []);
    },
  );

export const tests = [
  {
    name: "a typed dialog given another kind: the part lands where its record says and packages, or nothing changes and the dialog says why",
    run: async () => {
      for (const road of [addonWalk, textureWalk, textureDynamicWalk, mashupTextureWalk, worldWalk])
        await road();
    },
  },
  {
    name: "the same in the other compositions whose pages have a typed dialog",
    run: async () => {
      for (const road of otherCompositionWalks) await road();
    },
  },
  {
    name: "a plain world on a dynamic world's LOAD WORLD PACK is refused, never a second world part",
    run: dynamicWorldSkinWalk,
  },
  {
    name: "in a mash-up a behaviour pack loaded before the world stays whole and attached",
    run: () => packBeforeWorldWalk("behaviorPack"),
  },
  {
    name: "in a mash-up a resource pack loaded before the world stays whole and attached",
    run: () => packBeforeWorldWalk("resourcePack"),
  },
];
