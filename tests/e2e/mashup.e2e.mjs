import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  TEXTURE_UUIDS,
  flatPng,
  writeArtPictures,
  writeSkinPictures,
  writeTexturePackZip,
  writeWorldZip,
} from "./fixtures.mjs";
import { artPageAnswers, repoRoot, startSession, waitUntil } from "./webdriver.mjs";
import { checkDynamicWorldPackage, writeDynamicWorldTemplate } from "./dynamicworld.e2e.mjs";
import { refusedFrom } from "./otherkind.e2e.mjs";
import { checkArtFolders, checkWorldTemplate } from "./worldpack.e2e.mjs";
import { loadFromCard, savedProject, waitForCard, writeWorld } from "./worldpagepacks.e2e.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

const SKIN_NAMES = ["Red Knight", "Blue Mage", "Green Ranger", "Gold Smith", "Iron Guard", "Sky Pilot"];

const tileActive = (session, type) =>
  session.execute(`return document.querySelector('[data-testid=tile-${type}]')?.dataset.active === "true";`);

/** Moves one wizard step forward or back by the side arrows and waits for the page. */
async function step(session, arrow, path) {
  await session.step(arrow);
  await session.waitForPath(path, path);
}

/** The plain world of a road: Castle Keep, packaged under its own name. */
const CASTLE_KEEP = {
  write: (home) => {
    const source = join(home, "Castle Keep.zip");
    writeWorldZip(home, source);
    return source;
  },
  kind: "WORLD",
  row: "worldPack",
  name: "Castle Keep",
  token: "CastleKeep",
  check: checkWorldTemplate,
};

/**
 * The dynamic world of a road: Drift Isles as a .mctemplate, renamed on its
 * card; its packs take the new name after it.
 */
const DRIFT_ISLES = {
  write: writeDynamicWorldTemplate,
  kind: "DYNAMIC_WORLD",
  row: "dynamicWorldPack",
  name: "Drift Isles",
  typed: "Drift Isles Crew",
  token: "DriftIslesCrew",
  check: async (zip) => {
    await checkDynamicWorldPackage(zip, { name: "Drift Isles Crew", token: "DriftIslesCrew" });
    const bpLang = await run("unzip", [
      "-p",
      zip,
      "Content/world_template/behavior_packs/DriftIslesBP/texts/en_US.lang",
    ]);
    assert.match(bpLang.stdout, /^pack\.name=Drift Isles Crew Behavior Pack$/m);
  },
};

/**
 * The road of a combined project: the home `tiles` chosen in turn, the art page
 * filled, skins imported, the `world` loaded on the world page's card (and,
 * when it says so, renamed there) and, with `texture`, the texture pack on its
 * page; the zip holds every part under Content/ and every step's check passes.
 */
async function combinedRoad({ type, tiles, texture, world = CASTLE_KEEP }) {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const source = world.write(home);
  const textureSource = join(home, "Old Glow.zip");
  writeTexturePackZip(home, textureSource, flatPng(256, 256, [230, 180, 60]), "Old Glow");
  const pictures = writeArtPictures(home, [120, 40, 60]);
  const artSlots = texture ? ["keyArt", "partnerArt", "packIcon"] : undefined;
  const skins = writeSkinPictures(home, SKIN_NAMES);
  const zip = join(home, "downloads", `${world.name} Crew.zip`);
  const answers = [
    ...artPageAnswers(pictures, artSlots),
    { dialog: "open", answer: skins },
    { dialog: "open", answer: source },
    ...(texture ? [{ dialog: "open", answer: textureSource }] : []),
    { dialog: "save", answer: zip },
  ];

  const session = await startSession({ home, dialogAnswers: answers });
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);

    for (const tile of tiles) {
      await session.click(`[data-testid=tile-${tile}]`);
      await waitUntil(() => tileActive(session, tile), { what: `the ${tile} tile active` });
    }
    // The home page shows the parts the project holds: a dynamic world in place of a world.
    const dynamic = world.kind === "DYNAMIC_WORLD";
    for (const [tile, active] of [
      ["skin", true],
      ["world", !dynamic],
      ["dynamic_world", dynamic],
      ["texture", texture],
    ]) {
      assert.equal(await tileActive(session, tile), active, `the ${tile} tile`);
    }
    await session.click("[data-testid=home-start]");
    await session.waitForPath("/project/art/", "the art page");
    await session.fillArtPage(artSlots);

    await step(session, "next", "/project/skin-pack/");
    await session.click("[data-testid=skin-import]");
    await waitUntil(
      async () =>
        (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) ===
        SKIN_NAMES.length,
      { what: "six skin rows", timeoutMs: 20000 },
    );
    await session.type("input[name=skinPackName]", "Castle Crew");

    await step(session, "next", "/project/world/");
    await session.click("[data-testid=world-card-load]");
    await session.waitFor("[data-testid=import-dialog]");
    await session.click("[data-testid=open-file-button]");
    await session.waitFor(`[data-testid=import-item-${world.row}]`, 15000);
    await session.click("[data-testid=import-button]");
    await session.waitForWorldCard(world.kind, 20000);
    // The world page edits the part the project holds, with the packs and icon it brought.
    const page = await session.readWorldPage(world.kind);
    assert.equal(page.name, world.name);
    assert.deepEqual(
      page.cards,
      ["world", "bp", "rp"].map((card) => [`${card}-card-${world.kind}`, "true"]),
    );
    assert.deepEqual(page.icon, [800, 450]);
    assert.equal(
      await session.execute(
        `return document.querySelector("[data-testid=world-card-${world.kind}]").parentElement.dataset.testid;`,
      ),
      "page-world",
    );
    await waitUntil(
      async () =>
        !(await session.execute("return Boolean(document.querySelector('[data-testid=import-dialog]'));")),
      { what: "the import dialog closed", timeoutMs: 20000 },
    );
    if (world.typed) await session.type("[data-testid=world-card-name]", world.typed);
    await session.screenshot(join(screenshots, `${type}-world-page.png`));
    // The import filled the open project's world and left its skins alone.
    await step(session, "prev", "/project/skin-pack/");
    await waitUntil(
      async () =>
        (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) ===
        SKIN_NAMES.length,
      { what: "the six skin rows kept", timeoutMs: 5000 },
    );
    await step(session, "next", "/project/world/");
    if (texture) {
      await step(session, "next", "/project/texture-pack/");
      await session.click("[data-testid=texture-load]");
      await session.waitFor("[data-testid=import-dialog]");
      await session.click("[data-testid=open-file-button]");
      await session.waitFor("[data-testid=import-item-texturePack]", 15000);
      await session.click("[data-testid=import-button]");
      await session.waitFor("[data-testid=page-texture-pack][data-loaded=true]", 20000);
      await waitUntil(
        async () =>
          !(await session.execute(`return Boolean(document.querySelector("[data-testid=import-dialog]"));`)),
        {
          what: "the import dialog closed",
          timeoutMs: 20000,
        },
      );
    }
    await step(session, "next", "/project/package/");
    await session.click("[data-testid=package-start]");
    await session.waitFor("[data-testid=package-result]", 60000);
    assert.ok(existsSync(zip), "the zip is where the save dialog put it");
    // The Marketplace checks of every step behind the package step pass.
    const states = await session.execute(
      "return [...document.querySelectorAll('[data-testid^=progress-step-]')].map((step) => step.dataset.state);",
    );
    assert.deepEqual(states, [...states.slice(0, -1).map(() => "passed"), "current"], "the steps' states");
    await session.screenshot(join(screenshots, `${type}-packaged.png`));

    const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
    await world.check(zip);
    // The package takes the world's name: its art and its skin pack are named after it.
    await checkArtFolders(zip, world.token);
    for (const expected of [
      "manifest.json",
      "skins.json",
      "texts/en_US.lang",
      "texts/languages.json",
      // Alex, every second skin, has slim arms.
      ...SKIN_NAMES.map((name, i) => `${i % 2 ? "customSlim" : "custom"}_${name.replace(" ", "_")}.png`),
    ]) {
      assert.ok(entries.includes(`Content/skin_pack/${expected}`), `skin_pack/${expected} in ${entries}`);
    }
    // The parts sit side by side under Content/, beside the two art folders.
    const folders = (depth) => [
      ...new Set(
        entries.map((entry) => entry.split("/").slice(0, depth).join("/")).filter((f) => !f.endsWith("/")),
      ),
    ];
    assert.deepEqual(folders(1).sort(), ["Content", "Marketing Art", "Store Art"]);
    assert.deepEqual(
      folders(2)
        .filter((folder) => folder.startsWith("Content/"))
        .sort(),
      [...(texture ? ["Content/resource_packs"] : []), "Content/skin_pack", "Content/world_template"],
    );

    const skinsJson = JSON.parse((await run("unzip", ["-p", zip, "Content/skin_pack/skins.json"])).stdout);
    assert.equal(skinsJson.skins.length, SKIN_NAMES.length);
    assert.equal(skinsJson.serialize_name, world.token);
    // The skin pack keeps the name typed for it, under the package's key.
    assert.ok(
      (await run("unzip", ["-p", zip, "Content/skin_pack/texts/en_US.lang"])).stdout
        .split("\n")
        .includes(`skinpack.${world.token}=Castle Crew`),
      "the skin pack's name",
    );
    const skinManifest = JSON.parse(
      (await run("unzip", ["-p", zip, "Content/skin_pack/manifest.json"])).stdout,
    );
    assert.equal(skinManifest.modules[0].type, "skin_pack");
    const worldManifest = JSON.parse(
      (await run("unzip", ["-p", zip, "Content/world_template/manifest.json"])).stdout,
    );
    assert.notEqual(skinManifest.header.uuid, worldManifest.header.uuid);
    // Only a project with a texture pack asks for a pack icon.
    assert.equal(entries.includes(`Store Art/${world.token}_packicon_0.jpg`), texture);
    if (texture) {
      // The texture pack's folder takes the package's name, the world's.
      const root = `Content/resource_packs/${world.token}/`;
      for (const expected of [
        "manifest.json",
        "pack_icon.png",
        "texts/en_US.lang",
        "textures/blocks/stone.png",
      ]) {
        assert.ok(entries.includes(root + expected), `${root}${expected} in ${entries}`);
      }
      const textureManifest = JSON.parse((await run("unzip", ["-p", zip, `${root}manifest.json`])).stdout);
      assert.equal(textureManifest.modules[0].type, "resources");
      assert.equal(textureManifest.header.uuid, TEXTURE_UUIDS.header);
    }
    await run("unzip", ["-tq", zip]);
  } catch (error) {
    await session.screenshot(join(screenshots, `${type}-failure.png`)).catch(() => undefined);
    throw error;
  } finally {
    await session.close();
  }
}

/** The cards of the world page, each with its loaded flag. */
const worldPageCards = (session) =>
  session.execute(
    "return [...document.querySelector('[data-testid=page-world]').children].map((card) => [card.dataset.testid, card.dataset.loaded]);",
  );

const EMPTY_DYNAMIC_CARDS = ["world", "bp", "rp"].map((card) => [`${card}-card-DYNAMIC_WORLD`, "false"]);

/**
 * A mash-up on a dynamic world: a plain world on its world page's LOAD WORLD
 * PACK is refused in words and changes nothing (record, staged files, type,
 * wizard); a dynamic world loads there, and its Delete empties the page's
 * dynamic world again, never leaving a world part in its place.
 */
async function dynamicMashupLoadAndDelete() {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const plainWorld = writeWorld(home, false);
  const dynamicWorld = writeDynamicWorldTemplate(home);
  const answers = [plainWorld, dynamicWorld].map((answer) => ({ dialog: "open", answer }));
  const session = await startSession({ home, dialogAnswers: answers });
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    for (const tile of ["dynamic_world", "mashup"]) {
      await session.click(`[data-testid=tile-${tile}]`);
      await waitUntil(() => tileActive(session, tile), { what: `the ${tile} tile active` });
    }
    await session.click("[data-testid=home-start]");
    await session.waitForPath("/project/art/", "the art page");
    await step(session, "next", "/project/skin-pack/");
    await step(session, "next", "/project/world/");
    await session.waitFor("[data-testid=world-card-DYNAMIC_WORLD]");
    assert.deepEqual(await worldPageCards(session), EMPTY_DYNAMIC_CARDS);
    assert.match(await session.text("[data-testid=world-card-load]"), /^load world pack$/i);
    const composed = await waitUntil(
      () => savedProject(session, (project) => project.packType === "mashup"),
      {
        what: "project.json of the mash-up",
      },
    );
    assert.equal(composed.project.worldPack, null, "no world beside the dynamic world");

    await refusedFrom(session, "world-card-load", "worldBesideDynamicWorld", { twice: true });
    assert.deepEqual(await worldPageCards(session), EMPTY_DYNAMIC_CARDS);

    await loadFromCard(session, "world-card-load", ["dynamicWorldPack", "behaviorPack", "resourcePack"]);
    await session.waitForWorldCard("DYNAMIC_WORLD", 30000);
    for (const slot of ["behaviorPack", "resourcePack"])
      await waitForCard(session, "DYNAMIC_WORLD", slot, true);
    const loaded = await waitUntil(
      () => savedProject(session, (project) => project.dynamicWorldPack?.world?.importType === "FILE"),
      { what: "project.json with the dynamic world", timeoutMs: 30000 },
    );
    assert.equal(loaded.project.packType, "mashup");
    assert.equal(loaded.project.worldPack, null, "the dynamic world is the mash-up's only world");
    assert.equal(loaded.project.dynamicWorldPack.world.manifest.header.allow_random_seed, true);
    const template = join(loaded.out, "Content/world_template");
    assert.ok(existsSync(join(template, "level.dat")), "the dynamic world staged in the template");

    await session.press("[data-testid=world-card-load]");
    await waitUntil(
      async () => JSON.stringify(await worldPageCards(session)) === JSON.stringify(EMPTY_DYNAMIC_CARDS),
      {
        what: "the world page's cards emptied by Delete",
        timeoutMs: 30000,
      },
    );
    assert.match(await session.text("[data-testid=world-card-load]"), /^load world pack$/i);
    await session.saveFromMenu();
    const deleted = await waitUntil(
      () =>
        savedProject(
          session,
          (project) => project.dynamicWorldPack !== null && !project.dynamicWorldPack.world,
        ),
      { what: "project.json without the deleted dynamic world", timeoutMs: 30000 },
    );
    assert.equal(deleted.project.packType, "mashup");
    assert.equal(deleted.project.worldPack, null);
    assert.ok(!existsSync(template), "the template's staged files removed");
    await session.screenshot(join(screenshots, "mashup-dynamic-deleted.png"));
  } catch (error) {
    await session.screenshot(join(screenshots, "mashup-dynamic-load-failure.png")).catch(() => undefined);
    throw error;
  } finally {
    await session.close();
  }
}

export const tests = [
  {
    name: "a world with a skin pack, composed of two home tiles, is packaged with both parts and its art",
    run: () => combinedRoad({ type: "world-skin", tiles: ["world", "skin"], texture: false }),
  },
  {
    name: "a mash-up from its home tile holds the skin pack, the world and the texture pack in one package",
    run: () => combinedRoad({ type: "mashup", tiles: ["mashup"], texture: true }),
  },
  {
    name: "a mash-up on a dynamic world loads it on the world page and packages it without any db folder",
    run: () =>
      combinedRoad({
        type: "mashup-dynamic",
        tiles: ["dynamic_world", "mashup"],
        texture: true,
        world: DRIFT_ISLES,
      }),
  },
  {
    name: "a mash-up on a dynamic world refuses a plain world on the world page, changing nothing, and deletes its own",
    run: dynamicMashupLoadAndDelete,
  },
];
