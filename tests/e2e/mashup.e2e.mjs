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
import { checkArtFolders, checkWorldTemplate } from "./worldpack.e2e.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

const SKIN_NAMES = ["Red Knight", "Blue Mage", "Green Ranger", "Gold Smith", "Iron Guard", "Sky Pilot"];

const tileActive = (session, type) =>
  session.execute(`return document.querySelector('[data-testid=tile-${type}]')?.dataset.active === "true";`);

/** Moves one wizard step forward or back by the side arrows and waits for the page. */
async function step(session, arrow, path) {
  await session.click(`[data-testid=wizard-${arrow}]`);
  await session.waitForPath(path, path);
}

/**
 * The road of a combined project: the home `tiles` chosen in turn, the art page
 * filled, skins imported, the world loaded on its card and, with `texture`,
 * the texture pack on its page; the zip holds every part under Content/.
 */
async function combinedRoad({ type, tiles, texture }) {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const source = join(home, "Castle Keep.zip");
  writeWorldZip(home, source);
  const textureSource = join(home, "Old Glow.zip");
  writeTexturePackZip(home, textureSource, flatPng(256, 256, [230, 180, 60]), "Old Glow");
  const pictures = writeArtPictures(home, [120, 40, 60]);
  const artSlots = texture ? ["keyArt", "partnerArt", "packIcon"] : undefined;
  const skins = writeSkinPictures(home, SKIN_NAMES);
  const zip = join(home, "downloads", "Castle Keep Crew.zip");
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
    for (const tile of ["skin", "world", "texture"]) {
      assert.equal(await tileActive(session, tile), tile !== "texture" || texture, `the ${tile} tile`);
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
    await session.waitFor("[data-testid=import-item-worldPack]", 15000);
    await session.click("[data-testid=import-button]");
    await session.waitForWorldCard("WORLD", 20000);
    assert.equal(
      await session.execute("return document.querySelector('[data-testid=world-card-name]')?.value;"),
      "Castle Keep",
    );
    await waitUntil(
      async () =>
        !(await session.execute("return Boolean(document.querySelector('[data-testid=import-dialog]'));")),
      { what: "the import dialog closed", timeoutMs: 20000 },
    );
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
    await session.screenshot(join(screenshots, `${type}-packaged.png`));

    const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
    await checkWorldTemplate(zip);
    // The package takes the world's name: its art and its skin pack are named after it.
    await checkArtFolders(zip, "CastleKeep");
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
    assert.equal(skinsJson.serialize_name, "CastleKeep");
    // The skin pack keeps the name typed for it, under the package's key.
    assert.match(
      (await run("unzip", ["-p", zip, "Content/skin_pack/texts/en_US.lang"])).stdout,
      /^skinpack\.CastleKeep=Castle Crew$/m,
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
    assert.equal(entries.includes("Store Art/CastleKeep_packicon_0.jpg"), texture);
    if (texture) {
      // The texture pack's folder takes the package's name, the world's.
      const root = "Content/resource_packs/CastleKeep/";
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

export const tests = [
  {
    name: "a world with a skin pack, composed of two home tiles, is packaged with both parts and its art",
    run: () => combinedRoad({ type: "world-skin", tiles: ["world", "skin"], texture: false }),
  },
  {
    name: "a mash-up from its home tile holds the skin pack, the world and the texture pack in one package",
    run: () => combinedRoad({ type: "mashup", tiles: ["mashup"], texture: true }),
  },
];
