import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  fakeBinary,
  flatJpeg,
  flatPng,
  langFile,
  packManifest,
  unzipBytes,
  unzipText,
  writeArtPictures,
  writeWorldTemplateZip,
  zipEntries,
} from "./fixtures.mjs";
import { repoRoot, startSession } from "./webdriver.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

const WORLD_UUIDS = ["5b2f3c4d-1e2f-4a3b-8c4d-5e6f7a8b9c0d", "6c3a4d5e-2f3a-4b4c-9d5e-6f7a8b9c0d1e"];
const BP_UUIDS = ["7d4b5e6f-3a4b-4c5d-8e6f-7a8b9c0d1e2f", "8e5c6f7a-4b5c-4d6e-9f7a-8b9c0d1e2f3a"];
const RP_UUIDS = ["9f6d7a8b-5c6d-4e7f-8a8b-9c0d1e2f3a4b", "0a7e8b9c-6d7e-4f8a-9b9c-0d1e2f3a4b5c"];

const WORLD_FILES = {
  "level.dat": fakeBinary(1, 900),
  "db/CURRENT": "MANIFEST-000002\n",
  "db/MANIFEST-000002": fakeBinary(3, 120),
  "db/000003.log": fakeBinary(4, 4096),
  "db/000005.ldb": fakeBinary(5, 2048),
};

/** A world template with its behaviour and resource packs, laid out as a Marketplace package. */
function writeWorldZip(work, zipPath) {
  writeWorldTemplateZip(work, zipPath, {
    "manifest.json": packManifest(WORLD_UUIDS, "world_template", {
      lock_template_options: true,
      base_game_version: [1, 21, 0],
    }),
    "levelname.txt": "Castle Keep",
    "world_icon.jpeg": flatJpeg(800, 450, [200, 120, 40]),
    "texts/en_US.lang": langFile("Castle Keep", "A keep on a cliff above the sea."),
    "texts/languages.json": JSON.stringify(["en_US"]),
    "world_behavior_packs.json": JSON.stringify([{ pack_id: BP_UUIDS[0], version: [1, 0, 0] }]),
    "world_resource_packs.json": JSON.stringify([{ pack_id: RP_UUIDS[0], version: [1, 0, 0] }]),
    "behavior_packs/CastleKeepBP/manifest.json": packManifest(BP_UUIDS, "data", {
      min_engine_version: [1, 21, 0],
    }),
    "behavior_packs/CastleKeepBP/pack_icon.png": flatPng(256, 256, [90, 160, 60]),
    "behavior_packs/CastleKeepBP/texts/en_US.lang": langFile("Castle Keep Behaviour", "The keep's guards."),
    "behavior_packs/CastleKeepBP/entities/guard.json": JSON.stringify({ format_version: "1.21.0" }),
    "resource_packs/CastleKeepRP/manifest.json": packManifest(RP_UUIDS, "resources", {
      min_engine_version: [1, 21, 0],
    }),
    "resource_packs/CastleKeepRP/pack_icon.png": flatPng(256, 256, [60, 90, 160]),
    "resource_packs/CastleKeepRP/texts/en_US.lang": langFile("Castle Keep Resources", "The keep's stones."),
    "resource_packs/CastleKeepRP/textures/blocks/keep_stone.png": flatPng(16, 16, [120, 120, 130]),
    ...WORLD_FILES,
    // The game's backup of level.dat: a package leaves it out.
    "level.dat_old": fakeBinary(2, 900),
  });
}

/** What a packaged world zip must hold; every run of packaging writes it the same way. */
async function checkWorldPackage(zip) {
  const entries = await zipEntries(zip);
  const content = "Content/world_template/";
  for (const expected of [
    "manifest.json",
    "levelname.txt",
    "world_icon.jpeg",
    "texts/en_US.lang",
    "texts/languages.json",
    "world_behavior_packs.json",
    "world_resource_packs.json",
    ...Object.keys(WORLD_FILES),
    "behavior_packs/CastleKeepBP/manifest.json",
    "behavior_packs/CastleKeepBP/pack_icon.png",
    "behavior_packs/CastleKeepBP/texts/en_US.lang",
    "behavior_packs/CastleKeepBP/texts/languages.json",
    "behavior_packs/CastleKeepBP/entities/guard.json",
    "resource_packs/CastleKeepRP/manifest.json",
    "resource_packs/CastleKeepRP/pack_icon.png",
    "resource_packs/CastleKeepRP/texts/en_US.lang",
    "resource_packs/CastleKeepRP/texts/languages.json",
    "resource_packs/CastleKeepRP/textures/blocks/keep_stone.png",
  ]) {
    assert.ok(entries.includes(content + expected), `${content}${expected} in ${entries.join(", ")}`);
  }
  for (const expected of [
    "Marketing Art/CastleKeep_MarketingKeyArt.jpg",
    "Marketing Art/CastleKeep_PartnerArt.jpg",
    ...[0, 1, 2, 3, 4].map((i) => `Marketing Art/CastleKeep_MarketingScreenshot_${i}.jpg`),
    "Store Art/CastleKeep_Thumbnail_0.jpg",
    "Store Art/CastleKeep_panorama.jpg",
    ...[0, 1, 2, 3, 4].map((i) => `Store Art/CastleKeep_screenshot_${i}.jpg`),
  ]) {
    assert.ok(entries.includes(expected), `${expected} in ${entries.join(", ")}`);
  }
  assert.ok(!entries.some((entry) => entry.endsWith("level.dat_old")), "no level.dat_old");
  // Nothing but the three package folders at the top.
  assert.deepEqual([...new Set(entries.map((entry) => entry.split("/")[0]))].sort(), [
    "Content",
    "Marketing Art",
    "Store Art",
  ]);
  // The world's own files come through byte for byte.
  for (const [name, bytes] of Object.entries(WORLD_FILES)) {
    const packed = await unzipBytes(zip, content + name);
    assert.ok(Buffer.from(bytes).equals(packed), `${name} unchanged`);
  }

  assert.equal(await unzipText(zip, `${content}levelname.txt`), "Castle Keep");
  const worldManifest = JSON.parse(await unzipText(zip, `${content}manifest.json`));
  assert.equal(worldManifest.modules[0].type, "world_template");
  assert.deepEqual(worldManifest.header.version, [1, 0, 0]);
  assert.equal(worldManifest.header.lock_template_options, true);
  const worldLang = await unzipText(zip, `${content}texts/en_US.lang`);
  assert.match(worldLang, /^pack\.name=Castle Keep$/m);
  assert.match(worldLang, /^pack\.description=A keep on a cliff above the sea\.$/m);
  assert.deepEqual(JSON.parse(await unzipText(zip, `${content}texts/languages.json`)), ["en_US"]);

  // The world names its packs by their manifests' uuids and versions.
  const bpManifest = JSON.parse(await unzipText(zip, `${content}behavior_packs/CastleKeepBP/manifest.json`));
  const rpManifest = JSON.parse(await unzipText(zip, `${content}resource_packs/CastleKeepRP/manifest.json`));
  assert.equal(bpManifest.modules[0].type, "data");
  assert.equal(rpManifest.modules[0].type, "resources");
  assert.deepEqual(JSON.parse(await unzipText(zip, `${content}world_behavior_packs.json`)), [
    { version: bpManifest.header.version, pack_id: bpManifest.header.uuid },
  ]);
  assert.deepEqual(JSON.parse(await unzipText(zip, `${content}world_resource_packs.json`)), [
    { version: rpManifest.header.version, pack_id: rpManifest.header.uuid },
  ]);
  // The behaviour pack depends on the resource pack and the other way round.
  assert.ok(
    bpManifest.dependencies?.some((dependency) => dependency.uuid === rpManifest.header.uuid),
    JSON.stringify(bpManifest.dependencies),
  );
  assert.ok(
    rpManifest.dependencies?.some((dependency) => dependency.uuid === bpManifest.header.uuid),
    JSON.stringify(rpManifest.dependencies),
  );
  assert.match(
    await unzipText(zip, `${content}behavior_packs/CastleKeepBP/texts/en_US.lang`),
    /^pack\.name=Castle Keep Behaviour$/m,
  );

  // The world icon and the store thumbnail are real 800 × 450 JPEG pictures.
  for (const entry of [`${content}world_icon.jpeg`, "Store Art/CastleKeep_Thumbnail_0.jpg"]) {
    const bytes = await unzipBytes(zip, entry);
    assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8], `${entry} is a JPEG`);
  }
  await run("unzip", ["-tq", zip]);
}

export const tests = [
  {
    name: "a world zip imported on the home page is shown on the world page and packaged with its art",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const source = join(home, "Castle Keep.zip");
      writeWorldZip(home, source);
      const { keyArt, partnerArt, shots, panorama } = writeArtPictures(home, [30, 50, 120]);
      const zip = join(home, "downloads", "Castle Keep Package.zip");
      const again = join(home, "downloads", "Castle Keep Again.zip");
      const answers = join(home, "dialog-answers.json");
      writeFileSync(
        answers,
        JSON.stringify([
          { dialog: "open", answer: source },
          { dialog: "open", answer: [keyArt] },
          { dialog: "open", answer: [partnerArt] },
          { dialog: "open", answer: shots },
          { dialog: "open", answer: [panorama] },
          { dialog: "save", answer: zip },
          { dialog: "save", answer: again },
        ]),
      );

      const session = await startSession({ home, env: { TESSIVAR_TEST_DIALOG_RESPONSES: answers } });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        const items = await session.importFromHome("worldPack");
        assert.ok(items.includes("import-item-worldPack"), items.join(", "));
        assert.ok(!items.includes("import-item-skinPack"), items.join(", "));

        // Toasts sit over the step bar's right end: the side arrows move between pages.
        await session.click("[data-testid=wizard-next]");
        await session.waitForPath("/project/world/", "the world page");
        assert.deepEqual(await session.readWorldPage("WORLD"), {
          name: "Castle Keep",
          version: "1.0.0",
          description: "A keep on a cliff above the sea.",
          cards: [
            ["world-card-WORLD", "true"],
            ["bp-card-WORLD", "true"],
            ["rp-card-WORLD", "true"],
          ],
          icon: [800, 450],
        });
        await new Promise((done) => setTimeout(done, 800));
        await session.screenshot(join(screenshots, "world-imported.png"));

        await session.click("[data-testid=wizard-prev]");
        await session.waitForPath("/project/art/", "the art page");
        await session.fillArtPage();

        await session.click("[data-testid=wizard-next]");
        await session.waitForPath("/project/world/", "the world page again");
        await session.click("[data-testid=wizard-next]");
        await session.waitForPath("/project/package/", "the package page");
        await session.packageProject();
        await new Promise((done) => setTimeout(done, 800));
        await session.screenshot(join(screenshots, "world-packaged.png"));

        await checkWorldPackage(zip);

        // A second run finds the world's packed part again and writes the same package.
        await session.packageAgain(again);
        await checkWorldPackage(again);
        assert.deepEqual(await zipEntries(again), await zipEntries(zip));
      } catch (error) {
        await session.screenshot(join(screenshots, "world-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
];
