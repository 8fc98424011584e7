// The pack buttons of the world and dynamic-world pages in every composition
// that shows them: an add-on loaded as one .mcaddon, its packs deleted, then
// loaded again as two .mcpack files, and the package written each time; and a
// dynamic world's own pack deleted and loaded again.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import {
  fakeBinary,
  flatJpeg,
  flatPng,
  langFile,
  lostMembers,
  packManifest,
  unzipBytes,
  unzipText,
  writeArtPictures,
  writeSkinPictures,
  writeTexturePackZip,
  zipEntries,
  zipFolder,
} from "./fixtures.mjs";
import { artPageAnswers, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");

export const BP_NAME = "Signal Posts BP";
export const RP_NAME = "Signal Posts RP";
export const BP_UUIDS = ["1d2c3b4a-5f6e-4d7c-8b9a-0f1e2d3c4b5a", "2e3d4c5b-6a7f-4e8d-9c0b-1a2f3e4d5c6b"];
export const RP_UUIDS = ["3f4e5d6c-7b8a-4f9e-8d1c-2b3a4f5e6d7c", "4a5f6e7d-8c9b-4a0f-9e2d-3c4b5a6f7e8d"];
const WORLD_UUIDS = ["5b6a7f8e-9d0c-4b1a-8f3e-4d5c6b7a8f9e", "6c7b8a9f-0e1d-4c2b-9a4f-5e6d7c8b9a0f"];

/** The files of the add-on's two packs, each folder's names relative to it. */
export const PACK_FILES = {
  [BP_NAME]: {
    "manifest.json": packManifest(BP_UUIDS, "data", { min_engine_version: [1, 21, 0] }),
    "pack_icon.png": flatPng(256, 256, [200, 140, 30]),
    "texts/en_US.lang": `${langFile("Signal Posts", "Posts that light the way.")}item.signal:post.name=Signal Post\n`,
    "texts/languages.json": JSON.stringify(["en_US"]),
    "items/signal_post.json": JSON.stringify({ format_version: "1.21.0", "minecraft:item": {} }),
    "scripts/main.js": 'import { world } from "@minecraft/server";\nworld.afterEvents;\n',
    "functions/signal.mcfunction": "say signal\n",
  },
  [RP_NAME]: {
    "manifest.json": packManifest(RP_UUIDS, "resources", { min_engine_version: [1, 21, 0] }),
    "pack_icon.png": flatPng(256, 256, [30, 140, 200]),
    "texts/en_US.lang": langFile("Signal Posts Art", "Lamps and markers."),
    "texts/languages.json": JSON.stringify(["en_US"]),
    "textures/item_texture.json": JSON.stringify({ texture_data: { signal_post: {} } }),
    "textures/items/signal_post.png": flatPng(16, 16, [250, 220, 90]),
    "textures/icons/red_marker.png": flatPng(16, 16, [220, 40, 40]),
    "textures/icons/blue_marker.png": flatPng(16, 16, [40, 40, 220]),
  },
};

/** Files the writers rewrite by name (manifest, texts) or draw anew from the pack's icon art. */
export const REWRITTEN = new Set([
  "manifest.json",
  "pack_icon.png",
  "texts/en_US.lang",
  "texts/languages.json",
]);

const writeFiles = (root, files) => {
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(dirname(join(root, name)), { recursive: true });
    writeFileSync(join(root, name), content);
  }
};

/**
 * The add-on as one .mcaddon (both pack folders at its top) and as one
 * .mcpack per pack (the pack's files at its top).
 */
export function writeAddon(home) {
  const addonRoot = join(home, "addon");
  for (const [pack, files] of Object.entries(PACK_FILES)) {
    writeFiles(join(addonRoot, pack), files);
    writeFiles(join(home, "packs", pack), files);
    zipFolder(join(home, "packs", pack), join(home, `${pack}.mcpack`));
  }
  zipFolder(addonRoot, join(home, "Signal Posts.mcaddon"));
  return {
    mcaddon: join(home, "Signal Posts.mcaddon"),
    bpPack: join(home, `${BP_NAME}.mcpack`),
    rpPack: join(home, `${RP_NAME}.mcpack`),
  };
}

export const WORLD_BINARIES = {
  "level.dat": fakeBinary(21, 700),
  "db/CURRENT": "MANIFEST-000002\n",
  "db/MANIFEST-000002": fakeBinary(22, 90),
  "db/000003.ldb": fakeBinary(23, 1500),
};

/**
 * A world as the game exports it, its packs taken out and its own icon at
 * 400 × 225, smaller than a Marketplace world icon: a .mcworld without a
 * manifest, or a dynamic world's .mctemplate whose manifest lets the seed vary.
 */
export function writeWorld(home, dynamic) {
  const root = join(home, "world");
  writeFiles(root, {
    "levelname.txt": "Signal Keep",
    "world_icon.jpeg": flatJpeg(400, 225, [90, 60, 140]),
    ...WORLD_BINARIES,
    ...(dynamic
      ? {
          "manifest.json": packManifest(WORLD_UUIDS, "world_template", {
            lock_template_options: true,
            allow_random_seed: true,
            base_game_version: [1, 21, 0],
          }),
          "texts/en_US.lang": langFile("Signal Keep", "A keep of signals."),
        }
      : {}),
  });
  const path = join(home, dynamic ? "Signal Keep.mctemplate" : "Signal Keep.mcworld");
  zipFolder(root, path);
  return path;
}

/** Width and height of a JPEG, from its first frame header. */
export function jpegSize(bytes) {
  assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8], "a JPEG");
  let at = 2;
  while (at + 9 < bytes.length && bytes[at] === 0xff) {
    const marker = bytes[at + 1];
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
    }
    at += 2 + bytes.readUInt16BE(at + 2);
  }
  throw new Error("no frame header in the JPEG");
}

/** The project.json of the session, once `ready` holds for it. */
export function savedProject(session, ready) {
  const projects = join(session.dataDir, "Projects");
  for (const folder of existsSync(projects) ? readdirSync(projects) : []) {
    const file = join(projects, folder, "project.json");
    if (!existsSync(file)) continue;
    const project = JSON.parse(readFileSync(file, "utf8"));
    if (ready(project)) return { project, out: join(projects, folder, "out") };
  }
  return null;
}

export const container = (project, dynamic) => project[dynamic ? "dynamicWorldPack" : "worldPack"];

export const card = (slot) => (slot === "behaviorPack" ? "bp-card" : "rp-card");
export const packName = (slot) => (slot === "behaviorPack" ? BP_NAME : RP_NAME);
export const packsFolder = (slot) => (slot === "behaviorPack" ? "behavior_packs" : "resource_packs");
export const iconSlot = (slot) => (slot === "behaviorPack" ? "behaviorPackIcon" : "resourcePackIcon");

/** Waits until a pack card shows the pack loaded (or not) with its button reading so. */
export async function waitForCard(session, kind, slot, loaded) {
  const selector = `[data-testid=${card(slot)}-${kind}]`;
  await waitUntil(
    async () =>
      (await session.execute(`return document.querySelector("${selector}")?.dataset.loaded;`)) ===
      String(loaded),
    { what: `the ${slot} card ${loaded ? "loaded" : "empty"}`, timeoutMs: 30000 },
  );
  const label = await session.text(`${selector} [data-testid=${card(slot)}-load]`);
  assert.match(label, loaded ? /^delete /i : /^load /i, `the ${slot} card's button`);
}

/** Waits until a pack card shows its icon as a decoded picture; answers its size. */
export function waitForIcon(session, slot) {
  return waitUntil(
    () =>
      session.execute(`
        const image = document.querySelector("[data-testid=pack-icon-${iconSlot(slot)}] img");
        return image && image.complete && image.naturalWidth > 0 ? [image.naturalWidth, image.naturalHeight] : null;`),
    { what: `the ${slot} icon shown`, timeoutMs: 30000 },
  );
}

/** Opens the import dialog from a card's Load button, picks the next answer, checks the rows and imports. */
export async function loadFromCard(session, cardId, rows) {
  await session.press(`[data-testid=${cardId}]`);
  await session.waitFor("[data-testid=import-dialog]");
  await session.click("[data-testid=open-file-button]");
  await session.waitFor(`[data-testid=import-item-${rows[0]}]`, 20000);
  const shown = await session.execute(
    "return [...document.querySelectorAll('[data-testid^=import-item-]')].map((e) => e.dataset.testid.slice(12));",
  );
  assert.deepEqual(shown, rows, "the rows of the import dialog");
  await session.click("[data-testid=import-button]");
  await waitUntil(
    async () =>
      !(await session.execute("return Boolean(document.querySelector('[data-testid=import-dialog]'));")),
    { what: "the import dialog closed after the import", timeoutMs: 30000 },
  );
}

/** Every file of the pack staged where the record says, and nothing of it at the add-on's own place. */
export function checkStaged(out, record, slot) {
  const relative = `Content/world_template/${packsFolder(slot)}/${packName(slot)}`;
  assert.equal(record.filePath.replace(/\/$/, ""), relative, `the ${slot}'s recorded folder`);
  for (const [name, content] of Object.entries(PACK_FILES[packName(slot)])) {
    if (REWRITTEN.has(name)) continue;
    const file = join(out, relative, name);
    assert.ok(existsSync(file), `${relative}/${name} staged`);
    assert.ok(Buffer.from(content).equals(readFileSync(file)), `${relative}/${name} staged as it came`);
  }
  assert.ok(
    !existsSync(join(out, "Content", packsFolder(slot), packName(slot))),
    "nothing staged outside the world",
  );
}

/** The package: both packs inside the world template with every file, a valid world icon, the layout's folders only. */
async function checkPackage(zip, contentFolders, dynamic) {
  const entries = await zipEntries(zip);
  const listed = entries.join(", ");
  assert.deepEqual([...new Set(entries.map((entry) => entry.split("/")[0]))].sort(), [
    "Content",
    "Marketing Art",
    "Store Art",
  ]);
  assert.deepEqual(
    [
      ...new Set(
        entries.filter((e) => e.startsWith("Content/") && !e.endsWith("/")).map((e) => e.split("/")[1]),
      ),
    ].sort(),
    contentFolders,
    listed,
  );
  const template = "Content/world_template/";
  for (const [name, bytes] of Object.entries(WORLD_BINARIES)) {
    // A dynamic world's terrain is built anew by the game: its "db" folder stays out.
    if (name.startsWith("db/") && dynamic) continue;
    assert.ok(Buffer.from(bytes).equals(await unzipBytes(zip, template + name)), `${name} unchanged`);
  }
  assert.deepEqual(
    jpegSize(await unzipBytes(zip, `${template}world_icon.jpeg`)),
    [800, 450],
    "the world icon",
  );

  for (const [pack, files] of Object.entries(PACK_FILES)) {
    const folder = `${template}${pack === BP_NAME ? "behavior_packs" : "resource_packs"}/${pack}/`;
    for (const [name, content] of Object.entries(files)) {
      assert.ok(entries.includes(folder + name), `${folder}${name} in ${listed}`);
      if (!REWRITTEN.has(name)) {
        assert.ok(
          Buffer.from(content).equals(await unzipBytes(zip, folder + name)),
          `${folder}${name} unchanged`,
        );
      }
    }
    // The rewritten files keep every member and line key they had.
    const manifest = JSON.parse(await unzipText(zip, `${folder}manifest.json`));
    assert.deepEqual(lostMembers(JSON.parse(files["manifest.json"]), manifest), [], `${pack} manifest`);
    const lang = await unzipText(zip, `${folder}texts/en_US.lang`);
    for (const line of files["texts/en_US.lang"].trim().split("\n")) {
      assert.match(
        lang,
        new RegExp(`^${line.split("=")[0].replace(/[.:]/g, "\\$&")}=.+$`, "m"),
        `${pack} ${line}`,
      );
    }
    const icon = await unzipBytes(zip, `${folder}pack_icon.png`);
    assert.deepEqual([icon.readUInt32BE(16), icon.readUInt32BE(20)], [256, 256], `${pack} icon`);
  }
  // The world attaches both packs by their own uuids.
  const attached = await attachedPacks(zip);
  assert.deepEqual(
    [attached.behavior, attached.resource].map((list) => list.map((entry) => entry.pack_id)),
    [[BP_UUIDS[0]], [RP_UUIDS[0]]],
  );
}

/**
 * The uuids each of the template's list files attaches, after checking that
 * every one names a pack the package holds in that kind's folder.
 */
export async function attachedPacks(zip) {
  const template = "Content/world_template/";
  const entries = await zipEntries(zip);
  const attached = {};
  for (const kind of ["behavior", "resource"]) {
    const folder = `${template}${kind}_packs/`;
    const held = [];
    for (const entry of entries.filter((e) => e.startsWith(folder) && e.endsWith("/manifest.json"))) {
      // A pack's folder, not a file deeper in it.
      if (entry.slice(folder.length).split("/").length > 2) continue;
      held.push(JSON.parse(await unzipText(zip, entry)).header.uuid);
    }
    const list = `${template}world_${kind}_packs.json`;
    const named = entries.includes(list) ? JSON.parse(await unzipText(zip, list)) : [];
    for (const entry of named) {
      assert.ok(held.includes(entry.pack_id), `${list} names ${entry.pack_id}, held: ${held.join(", ")}`);
    }
    attached[kind] = named;
  }
  return attached;
}

/** Moves by the wizard's side arrows until the page of `path` is shown. */
export async function stepTo(session, arrow, path) {
  for (let steps = 0; !(await session.url()).endsWith(path); steps++) {
    assert.ok(steps < 6, `${path} reached by the ${arrow} arrow`);
    await session.step(arrow);
  }
  await session.waitForPath(path, path);
}

/** Packages into `zip` from wherever the walk is; the failure view's errors, when it shows, fail the test. */
export async function packageInto(session, zip) {
  await stepTo(session, "next", "/project/package/");
  const again = await session.execute(
    "return Boolean(document.querySelector('[data-testid=package-again]'));",
  );
  await session.press(again ? "[data-testid=package-again]" : "[data-testid=package-start]");
  // The earlier result stays shown until the new run starts: the new zip tells them apart.
  const shown = await waitUntil(
    async () => {
      const view = await session.execute(`
        const failure = document.querySelector("[data-testid=package-failure-errors]");
        if (failure) return { failure: failure.textContent };
        return { result: Boolean(document.querySelector("[data-testid=package-result]")) };`);
      return view.failure !== undefined || (view.result && existsSync(zip)) ? view : null;
    },
    { what: "the package's result", timeoutMs: 60000 },
  );
  assert.equal(shown.failure, undefined, "packaging failed");
}

/**
 * On the home page: starts a project of the tiles, fills the art page's
 * `artSlots` and, with `skins`, imports the two skins on the skin page.
 */
export async function composeProject(session, tiles, artSlots, skins) {
  await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
  for (const tile of tiles) {
    await session.click(`[data-testid=tile-${tile}]`);
    await waitUntil(
      async () =>
        (await session.execute(
          `return document.querySelector('[data-testid=tile-${tile}]')?.dataset.active;`,
        )) === "true",
      { what: `the ${tile} tile active` },
    );
  }
  await session.click("[data-testid=home-start]");
  await session.waitForPath("/project/art/", "the art page");
  await session.fillArtPage(artSlots);
  if (!skins) return;
  await session.step("next");
  await session.waitForPath("/project/skin-pack/", "the skin page");
  await session.click("[data-testid=skin-import]");
  await waitUntil(
    async () =>
      (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) === 2,
    { what: "two skin rows", timeoutMs: 30000 },
  );
  await session.type("input[name=skinPackName]", "Signal Crew");
}

/**
 * One composition's walk on its world page: the world loaded on its card,
 * the add-on loaded from the behaviour pack's card as one .mcaddon, both
 * packs deleted, then each loaded again from its own card as an .mcpack.
 */
async function worldPageWalk({ name, tiles, dynamic = false, skins = false, texture = false, page }) {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const world = writeWorld(home, dynamic);
  const addon = writeAddon(home);
  const pictures = writeArtPictures(home, [150, 70, 40]);
  const textureSource = join(home, "Old Glow.zip");
  if (texture) writeTexturePackZip(home, textureSource, flatPng(256, 256, [230, 180, 60]), "Old Glow");
  const skinFiles = skins ? writeSkinPictures(home, ["Red Knight", "Blue Mage"]) : [];
  const zips = [1, 2, 3].map((run) => join(home, "downloads", `${name} ${run}.zip`));
  const artSlots = ["keyArt", "partnerArt", "packIcon"];
  const answers = [
    ...artPageAnswers(pictures, artSlots),
    ...(skins ? [{ dialog: "open", answer: skinFiles }] : []),
    { dialog: "open", answer: world },
    { dialog: "open", answer: addon.mcaddon },
    ...(texture ? [{ dialog: "open", answer: textureSource }] : []),
    { dialog: "save", answer: zips[0] },
    { dialog: "save", answer: zips[1] },
    { dialog: "open", answer: addon.bpPack },
    { dialog: "open", answer: addon.rpPack },
    { dialog: "save", answer: zips[2] },
  ];
  const kind = dynamic ? "DYNAMIC_WORLD" : "WORLD";
  // A mash-up edits its dynamic world on the world page.
  const worldPath = page ?? (dynamic ? "/project/dynamic/" : "/project/world/");
  const contentFolders = [
    ...(texture ? ["resource_packs"] : []),
    ...(skins ? ["skin_pack"] : []),
    "world_template",
  ];

  const session = await startSession({ home, dialogAnswers: answers });
  try {
    // The key art comes first: a world icon made from it is there before the world's own.
    await composeProject(session, tiles, artSlots, skins);
    await session.step("next");
    await session.waitForPath(worldPath, "the world page");
    await loadFromCard(session, "world-card-load", [dynamic ? "dynamicWorldPack" : "worldPack"]);
    await session.waitForWorldCard(kind, 30000);

    // 1. The add-on from the behaviour pack's card: both packs, recorded and staged in the world.
    await loadFromCard(session, "bp-card-load", ["behaviorPack", "resourcePack"]);
    for (const slot of ["behaviorPack", "resourcePack"]) {
      await waitForCard(session, kind, slot, true);
      assert.deepEqual(await waitForIcon(session, slot), [256, 256]);
    }
    await session.screenshot(join(screenshots, `world-page-packs-${name}.png`));
    const imported = await waitUntil(
      () =>
        savedProject(session, (project) => container(project, dynamic)?.resourcePack?.importType === "FILE"),
      { what: "project.json with the add-on's packs", timeoutMs: 30000 },
    );
    for (const slot of ["behaviorPack", "resourcePack"]) {
      checkStaged(imported.out, container(imported.project, dynamic)[slot], slot);
    }
    assert.equal(imported.project.addonPack, null, "no add-on part beside the world");

    if (texture) {
      await session.step("next");
      await session.waitForPath("/project/texture-pack/", "the texture page");
      await loadFromCard(session, "texture-load", ["texturePack"]);
      await session.waitFor("[data-testid=page-texture-pack][data-loaded=true]", 30000);
    }
    await packageInto(session, zips[0]);
    await checkPackage(zips[0], contentFolders, dynamic);

    // 3. Delete takes each pack out of the record as well as its files: the cards offer Load again.
    await stepTo(session, "prev", worldPath);
    for (const slot of ["behaviorPack", "resourcePack"]) {
      await session.press(`[data-testid=${card(slot)}-load]`);
      await waitForCard(session, kind, slot, false);
    }
    await session.saveFromMenu();
    const emptied = await waitUntil(
      () =>
        savedProject(session, (project) => {
          const packs = container(project, dynamic);
          return packs?.world && !packs.behaviorPack && !packs.resourcePack;
        }),
      { what: "project.json without the deleted packs", timeoutMs: 30000 },
    );
    for (const slot of ["behaviorPack", "resourcePack"]) {
      assert.ok(!existsSync(join(emptied.out, "Content/world_template", packsFolder(slot), packName(slot))));
    }
    // The package follows: no folder of the deleted packs, and no list naming them.
    await packageInto(session, zips[1]);
    const withoutPacks = await zipEntries(zips[1]);
    assert.deepEqual(
      withoutPacks.filter((entry) => entry.includes(BP_NAME) || entry.includes(RP_NAME)),
      [],
      "the deleted packs' files",
    );
    assert.deepEqual(await attachedPacks(zips[1]), { behavior: [], resource: [] });
    await stepTo(session, "prev", worldPath);

    // 2. Each pack from its own card as an .mcpack: a lone resource pack is offered as the world's.
    await loadFromCard(session, "bp-card-load", ["behaviorPack"]);
    await waitForCard(session, kind, "behaviorPack", true);
    await loadFromCard(session, "rp-card-load", ["resourcePack"]);
    await waitForCard(session, kind, "resourcePack", true);
    for (const slot of ["behaviorPack", "resourcePack"]) {
      assert.deepEqual(await waitForIcon(session, slot), [256, 256]);
    }
    const reloaded = await waitUntil(
      () =>
        savedProject(session, (project) => {
          const packs = container(project, dynamic);
          return packs?.behaviorPack?.importType === "FILE" && packs?.resourcePack?.importType === "FILE";
        }),
      { what: "project.json with both packs again", timeoutMs: 30000 },
    );
    for (const slot of ["behaviorPack", "resourcePack"]) {
      checkStaged(reloaded.out, container(reloaded.project, dynamic)[slot], slot);
    }
    await packageInto(session, zips[2]);
    await checkPackage(zips[2], contentFolders, dynamic);
  } catch (error) {
    await session
      .screenshot(join(screenshots, `world-page-packs-${name}-failure.png`))
      .catch(() => undefined);
    throw error;
  } finally {
    await session.close();
  }
}

/** The files of a pack placed under `folder/` of a world. */
const packBelow = (folder, pack) =>
  Object.fromEntries(
    Object.entries(PACK_FILES[pack]).map(([name, content]) => [`${folder}/${name}`, content]),
  );

/**
 * A dynamic world's .mctemplate that carries its own two packs in its
 * packed part, attached by its lists (one entry with a member the program
 * does not know), and whose name holds a line break.
 */
function writeDynamicWorldWithPacks(home) {
  const root = join(home, "world-with-packs");
  writeFiles(root, {
    "levelname.txt": "Signal Keep",
    "world_icon.jpeg": flatJpeg(800, 450, [90, 60, 140]),
    ...WORLD_BINARIES,
    "manifest.json": packManifest(WORLD_UUIDS, "world_template", {
      lock_template_options: true,
      allow_random_seed: true,
      base_game_version: [1, 21, 0],
    }),
    "texts/en_US.lang": langFile("Signal~LINEBREAK~Keep", "A keep of signals."),
    "texts/languages.json": JSON.stringify(["en_US"]),
    "world_behavior_packs.json": JSON.stringify([{ pack_id: BP_UUIDS[0], version: [1, 0, 0] }]),
    "world_resource_packs.json": JSON.stringify([
      { pack_id: RP_UUIDS[0], version: [1, 0, 0], subpack: "lamps" },
    ]),
    ...packBelow(`behavior_packs/${BP_NAME}`, BP_NAME),
    ...packBelow(`resource_packs/${RP_NAME}`, RP_NAME),
  });
  const path = join(home, "Signal Keep Packs.mctemplate");
  zipFolder(root, path);
  return path;
}

/**
 * A dynamic world whose own behaviour pack is deleted on its page stays
 * without it in the package, though each packaging unpacks the world's packed
 * part again; loaded again from its card, the pack is back.
 */
async function dynamicWorldOwnPackWalk() {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const world = writeDynamicWorldWithPacks(home);
  const addon = writeAddon(home);
  const pictures = writeArtPictures(home, [150, 70, 40]);
  const zips = [1, 2].map((run) => join(home, "downloads", `dynamic-own-${run}.zip`));
  const artSlots = ["keyArt", "partnerArt", "packIcon"];
  const answers = [
    ...artPageAnswers(pictures, artSlots),
    { dialog: "open", answer: world },
    { dialog: "save", answer: zips[0] },
    { dialog: "open", answer: addon.bpPack },
    { dialog: "save", answer: zips[1] },
  ];
  const template = "Content/world_template/";
  const bpFolder = `${template}behavior_packs/${BP_NAME}/`;
  const session = await startSession({ home, dialogAnswers: answers });
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    await session.click("[data-testid=tile-dynamic_world]");
    await session.click("[data-testid=home-start]");
    await session.waitForPath("/project/art/", "the art page");
    await session.fillArtPage(artSlots);
    await session.step("next");
    await session.waitForPath("/project/dynamic/", "the dynamic-world page");
    await loadFromCard(session, "world-card-load", ["dynamicWorldPack", "behaviorPack", "resourcePack"]);
    for (const slot of ["behaviorPack", "resourcePack"])
      await waitForCard(session, "DYNAMIC_WORLD", slot, true);
    const imported = await waitUntil(
      () => savedProject(session, (project) => project.dynamicWorldPack?.behaviorPack?.importType === "FILE"),
      { what: "project.json with the world's own packs", timeoutMs: 30000 },
    );
    await waitUntil(() => existsSync(join(imported.out, bpFolder, "manifest.json")), {
      what: "the world's own behaviour pack staged",
      timeoutMs: 30000,
    });

    await session.press("[data-testid=bp-card-load]");
    await waitForCard(session, "DYNAMIC_WORLD", "behaviorPack", false);
    await session.saveFromMenu();
    const emptied = await waitUntil(
      () =>
        savedProject(
          session,
          (project) => project.dynamicWorldPack?.world && !project.dynamicWorldPack.behaviorPack,
        ),
      { what: "project.json without the deleted pack", timeoutMs: 30000 },
    );
    assert.ok(!existsSync(join(emptied.out, bpFolder)), "the deleted pack's staged folder");
    await session.screenshot(join(screenshots, "world-page-packs-dynamic-own-deleted.png"));

    // The world's packed part still holds the pack: the package leaves it out, and its list entry too.
    await packageInto(session, zips[0]);
    const entries = await zipEntries(zips[0]);
    assert.deepEqual(
      entries.filter((entry) => entry.includes(BP_NAME)),
      [],
      "the deleted pack's files",
    );
    assert.ok(entries.includes(`${template}resource_packs/${RP_NAME}/textures/items/signal_post.png`));
    const attached = await attachedPacks(zips[0]);
    assert.deepEqual(attached.behavior, []);
    assert.equal(attached.resource.length, 1);
    assert.deepEqual(
      { pack_id: attached.resource[0].pack_id, subpack: attached.resource[0].subpack },
      { pack_id: RP_UUIDS[0], subpack: "lamps" },
      "the kept pack's entry with all its members",
    );
    // The game reads the level name as one line; the texts keep the break in the game's own form.
    assert.equal(await unzipText(zips[0], `${template}levelname.txt`), "Signal Keep");
    assert.match(
      await unzipText(zips[0], `${template}texts/en_US.lang`),
      /^pack\.name=Signal~LINEBREAK~Keep$/m,
    );

    // Loaded again from its card, the pack is in the package again, whole, and attached.
    await stepTo(session, "prev", "/project/dynamic/");
    await loadFromCard(session, "bp-card-load", ["behaviorPack"]);
    await waitForCard(session, "DYNAMIC_WORLD", "behaviorPack", true);
    const reloaded = await waitUntil(
      () => savedProject(session, (project) => project.dynamicWorldPack?.behaviorPack?.importType === "FILE"),
      { what: "project.json with the pack again", timeoutMs: 30000 },
    );
    checkStaged(reloaded.out, reloaded.project.dynamicWorldPack.behaviorPack, "behaviorPack");
    await packageInto(session, zips[1]);
    const again = await zipEntries(zips[1]);
    for (const [name, content] of Object.entries(PACK_FILES[BP_NAME])) {
      assert.ok(again.includes(bpFolder + name), `${bpFolder}${name} in the package`);
      if (!REWRITTEN.has(name)) {
        assert.ok(
          Buffer.from(content).equals(await unzipBytes(zips[1], bpFolder + name)),
          `${name} unchanged`,
        );
      }
    }
    const reattached = await attachedPacks(zips[1]);
    assert.deepEqual(
      reattached.behavior.map((entry) => entry.pack_id),
      [BP_UUIDS[0]],
    );
    assert.deepEqual(
      reattached.resource.map((entry) => entry.pack_id),
      [RP_UUIDS[0]],
    );
  } catch (error) {
    await session
      .screenshot(join(screenshots, "world-page-packs-dynamic-own-failure.png"))
      .catch(() => undefined);
    throw error;
  } finally {
    await session.close();
  }
}

export const tests = [
  {
    name: "in a mash-up the world page's pack buttons load, delete and load again what they say",
    run: () => worldPageWalk({ name: "mashup", tiles: ["mashup"], skins: true, texture: true }),
  },
  {
    name: "the world page's pack buttons do the same in every other composition that shows them",
    run: async () => {
      const cases = [
        { name: "world-skin", tiles: ["world", "skin"], skins: true },
        { name: "world-texture", tiles: ["world", "texture"], texture: true },
        { name: "dynamic-world", tiles: ["dynamic_world"], dynamic: true },
        {
          name: "mashup-dynamic",
          tiles: ["dynamic_world", "mashup"],
          dynamic: true,
          skins: true,
          texture: true,
          page: "/project/world/",
        },
      ];
      for (const road of cases) {
        try {
          await worldPageWalk(road);
        } catch (error) {
          error.message = `${road.name}: ${error.message}`;
          throw error;
        }
      }
    },
  },
  {
    name: "a dynamic world's own pack deleted on its page stays out of the package until it is loaded again",
    run: dynamicWorldOwnPackWalk,
  },
];
