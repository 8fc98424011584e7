import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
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
  writeFiles,
  writeWorldTemplateZip,
  zipEntries,
  zipFolder,
} from "./fixtures.mjs";
import { roadAnswers, repoRoot, startSession } from "./webdriver.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

const ART_SLOTS = ["keyArt", "partnerArt", "packIcon"];

const WORLD_UUIDS = ["1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d", "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e"];
const BP_UUIDS = ["3c4d5e6f-7a8b-4c9d-8e1f-2a3b4c5d6e7f", "4d5e6f7a-8b9c-4d0e-9f2a-3b4c5d6e7f8a"];
const RP_UUIDS = ["5e6f7a8b-9c0d-4e1f-8a3b-4c5d6e7f8a9b", "6f7a8b9c-0d1e-4f2a-9b4c-5d6e7f8a9b0c"];

const T = "Content/world_template/";
const BP = `${T}behavior_packs/DriftIslesBP/`;
const RP = `${T}resource_packs/DriftIslesRP/`;

const LEVEL_DAT = fakeBinary(11, 1200);
const GUARD = JSON.stringify({ format_version: "1.21.0", id: "drift:warden" });

/**
 * The files of the world template "Drift Isles", whose manifest lets the game
 * pick the seed: the game builds its terrain anew, so the package leaves out
 * every "db" folder it holds.
 */
const driftIslesFiles = () => ({
  "manifest.json": packManifest(WORLD_UUIDS, "world_template", {
    lock_template_options: true,
    allow_random_seed: true,
    base_game_version: [1, 21, 0],
  }),
  "levelname.txt": "Drift Isles",
  "world_icon.jpeg": flatJpeg(800, 450, [40, 140, 180]),
  "texts/en_US.lang": langFile("Drift Isles", "Islands that change with every seed."),
  "texts/languages.json": JSON.stringify(["en_US"]),
  "world_behavior_packs.json": JSON.stringify([{ pack_id: BP_UUIDS[0], version: [1, 0, 0] }]),
  "world_resource_packs.json": JSON.stringify([{ pack_id: RP_UUIDS[0], version: [1, 0, 0] }]),
  "level.dat": LEVEL_DAT,
  "db/CURRENT": "MANIFEST-000004\n",
  "db/MANIFEST-000004": fakeBinary(12, 140),
  "db/000005.ldb": fakeBinary(13, 3000),
  "level.dat_old": fakeBinary(14, 1200),
  "behavior_packs/DriftIslesBP/manifest.json": packManifest(BP_UUIDS, "data", {
    min_engine_version: [1, 21, 0],
  }),
  "behavior_packs/DriftIslesBP/pack_icon.png": flatPng(256, 256, [90, 160, 60]),
  "behavior_packs/DriftIslesBP/texts/en_US.lang": langFile("Drift Isles Behaviour", "The isles' wardens."),
  "behavior_packs/DriftIslesBP/entities/warden.json": GUARD,
  // A folder of that name deeper down is left out as well.
  "behavior_packs/DriftIslesBP/db/cache.json": JSON.stringify({ stale: true }),
  "resource_packs/DriftIslesRP/manifest.json": packManifest(RP_UUIDS, "resources", {
    min_engine_version: [1, 21, 0],
  }),
  "resource_packs/DriftIslesRP/pack_icon.png": flatPng(256, 256, [60, 90, 160]),
  "resource_packs/DriftIslesRP/texts/en_US.lang": langFile("Drift Isles Resources", "The isles' sands."),
  "resource_packs/DriftIslesRP/textures/blocks/drift_sand.png": flatPng(16, 16, [220, 200, 140]),
});

/** Drift Isles laid out as a Marketplace package, zipped into `zipPath`. */
function writeDynamicWorldZip(work, zipPath) {
  writeWorldTemplateZip(work, zipPath, driftIslesFiles());
}

/** Drift Isles as a .mctemplate, the template's own files at the archive's top; answers its path. */
export function writeDynamicWorldTemplate(home) {
  const root = join(home, "drift-isles");
  writeFiles(root, driftIslesFiles());
  const path = join(home, "Drift Isles.mctemplate");
  zipFolder(root, path);
  return path;
}

/**
 * What a packaged Drift Isles must hold, named `name` (its art by `token`);
 * every run of packaging writes it the same way.
 */
export async function checkDynamicWorldPackage(zip, { name = "Drift Isles", token = "DriftIsles" } = {}) {
  const entries = await zipEntries(zip);
  const listed = entries.join(", ");
  for (const expected of [
    ...[
      "manifest.json",
      "levelname.txt",
      "world_icon.jpeg",
      "level.dat",
      "texts/en_US.lang",
      "texts/languages.json",
      "world_behavior_packs.json",
      "world_resource_packs.json",
    ].map((name) => T + name),
    ...[
      "manifest.json",
      "pack_icon.png",
      "texts/en_US.lang",
      "texts/languages.json",
      "entities/warden.json",
    ].map((name) => BP + name),
    ...["manifest.json", "pack_icon.png", "texts/en_US.lang", "texts/languages.json"].map(
      (name) => RP + name,
    ),
    `${RP}textures/blocks/drift_sand.png`,
    `Marketing Art/${token}_MarketingKeyArt.jpg`,
    `Marketing Art/${token}_PartnerArt.jpg`,
    ...[0, 1, 2, 3, 4].map((i) => `Marketing Art/${token}_MarketingScreenshot_${i}.jpg`),
    `Store Art/${token}_Thumbnail_0.jpg`,
    `Store Art/${token}_packicon_0.jpg`,
    `Store Art/${token}_panorama.jpg`,
    ...[0, 1, 2, 3, 4].map((i) => `Store Art/${token}_screenshot_${i}.jpg`),
  ]) {
    assert.ok(entries.includes(expected), `${expected} in ${listed}`);
  }
  // No "db" folder at any depth, nor the game's backup of level.dat.
  assert.deepEqual(
    entries.filter((entry) => entry.split("/").includes("db") || entry.endsWith("level.dat_old")),
    [],
    listed,
  );
  assert.deepEqual([...new Set(entries.map((entry) => entry.split("/")[0]))].sort(), [
    "Content",
    "Marketing Art",
    "Store Art",
  ]);

  assert.ok(LEVEL_DAT.equals(await unzipBytes(zip, `${T}level.dat`)), "level.dat unchanged");
  assert.equal(await unzipText(zip, `${BP}entities/warden.json`), GUARD);
  assert.equal(await unzipText(zip, `${T}levelname.txt`), name);
  const world = JSON.parse(await unzipText(zip, `${T}manifest.json`));
  assert.equal(world.modules[0].type, "world_template");
  assert.equal(world.header.allow_random_seed, true);
  assert.equal(world.header.lock_template_options, true);
  assert.deepEqual(world.header.version, [1, 0, 0]);
  const worldLang = await unzipText(zip, `${T}texts/en_US.lang`);
  assert.ok(worldLang.split("\n").includes(`pack.name=${name}`), worldLang);
  assert.match(worldLang, /^pack\.description=Islands that change with every seed\.$/m);

  const bp = JSON.parse(await unzipText(zip, `${BP}manifest.json`));
  const rp = JSON.parse(await unzipText(zip, `${RP}manifest.json`));
  assert.deepEqual(JSON.parse(await unzipText(zip, `${T}world_behavior_packs.json`)), [
    { version: bp.header.version, pack_id: bp.header.uuid },
  ]);
  assert.deepEqual(JSON.parse(await unzipText(zip, `${T}world_resource_packs.json`)), [
    { version: rp.header.version, pack_id: rp.header.uuid },
  ]);
  assert.ok(
    bp.dependencies?.some((d) => d.uuid === rp.header.uuid),
    JSON.stringify(bp.dependencies),
  );
  assert.ok(
    rp.dependencies?.some((d) => d.uuid === bp.header.uuid),
    JSON.stringify(rp.dependencies),
  );

  for (const entry of [`${T}world_icon.jpeg`, `Store Art/${token}_Thumbnail_0.jpg`]) {
    const bytes = await unzipBytes(zip, entry);
    assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8], `${entry} is a JPEG`);
  }
  await run("unzip", ["-tq", zip]);
}

export const tests = [
  {
    name: "a dynamic world imported on the home page is shown on its page and packaged without its db folders",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const source = join(home, "Drift Isles.zip");
      writeDynamicWorldZip(home, source);
      const pictures = writeArtPictures(home, [40, 140, 180]);
      const zip = join(home, "downloads", "Drift Isles Package.zip");
      const again = join(home, "downloads", "Drift Isles Again.zip");
      const answers = roadAnswers(source, pictures, [zip, again], ART_SLOTS);

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        const items = await session.importFromHome("dynamicWorldPack");
        assert.ok(!items.includes("import-item-worldPack"), items.join(", "));

        // Toasts sit over the step bar's right end: the side arrows move between pages.
        await session.step("next");
        await session.waitForPath("/project/dynamic/", "the dynamic-world page");
        assert.deepEqual(await session.readWorldPage("DYNAMIC_WORLD"), {
          name: "Drift Isles",
          version: "1.0.0",
          description: "Islands that change with every seed.",
          cards: [
            ["world-card-DYNAMIC_WORLD", "true"],
            ["bp-card-DYNAMIC_WORLD", "true"],
            ["rp-card-DYNAMIC_WORLD", "true"],
          ],
          icon: [800, 450],
        });
        await session.screenshot(join(screenshots, "dynamic-world-imported.png"));

        await session.step("prev");
        await session.waitForPath("/project/art/", "the art page");
        // Unlike a plain world, a dynamic world needs a pack icon.
        await session.fillArtPage(ART_SLOTS);

        await session.step("next");
        await session.waitForPath("/project/dynamic/", "the dynamic-world page again");
        await session.step("next");
        await session.waitForPath("/project/package/", "the package page");
        await session.packageProject();
        await session.screenshot(join(screenshots, "dynamic-world-packaged.png"));

        await checkDynamicWorldPackage(zip);

        // A second run extracts the world's packed part again and writes the same package.
        await session.packageAgain(again);
        await checkDynamicWorldPackage(again);
        assert.deepEqual(await zipEntries(again), await zipEntries(zip));
      } catch (error) {
        await session.screenshot(join(screenshots, "dynamic-world-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
];
