import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { WORLD_FILES, castleKeepHome, unzipBytes, unzipText, zipEntries } from "./fixtures.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

/** What a package of the Castle Keep world must hold under Content/world_template/. */
export async function checkWorldTemplate(zip) {
  const { stdout } = await run("unzip", ["-Z1", zip]);
  const entries = stdout.trim().split("\n");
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
  assert.ok(!entries.some((entry) => entry.endsWith("level.dat_old")), "no level.dat_old");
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

  // The world icon is a real JPEG picture.
  const icon = await unzipBytes(zip, `${content}world_icon.jpeg`);
  assert.deepEqual([icon[0], icon[1]], [0xff, 0xd8], "the world icon is a JPEG");
}

/** The art folders of a package named `name`: every marketing and store picture, each a JPEG. */
export async function checkArtFolders(zip, name) {
  const { stdout } = await run("unzip", ["-Z1", zip]);
  const entries = stdout.trim().split("\n");
  for (const expected of [
    `Marketing Art/${name}_MarketingKeyArt.jpg`,
    `Marketing Art/${name}_PartnerArt.jpg`,
    ...[0, 1, 2, 3, 4].map((i) => `Marketing Art/${name}_MarketingScreenshot_${i}.jpg`),
    `Store Art/${name}_Thumbnail_0.jpg`,
    `Store Art/${name}_panorama.jpg`,
    ...[0, 1, 2, 3, 4].map((i) => `Store Art/${name}_screenshot_${i}.jpg`),
  ]) {
    assert.ok(entries.includes(expected), `${expected} in ${entries.join(", ")}`);
  }
  for (const entry of entries.filter((entry) => /^(Marketing|Store) Art\/.+\.jpg$/.test(entry))) {
    const bytes = await unzipBytes(zip, entry);
    assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8], `${entry} is a JPEG`);
  }
}

/** What a packaged world zip must hold; every run of packaging writes it the same way. */
async function checkWorldPackage(zip) {
  await checkWorldTemplate(zip);
  await checkArtFolders(zip, "CastleKeep");
  const entries = await zipEntries(zip);
  // Nothing but the three package folders at the top.
  assert.deepEqual([...new Set(entries.map((entry) => entry.split("/")[0]))].sort(), [
    "Content",
    "Marketing Art",
    "Store Art",
  ]);
  await run("unzip", ["-tq", zip]);
}

export const tests = [
  {
    name: "a world zip imported on the home page is shown on the world page and packaged with its art",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const {
        home,
        zips: [zip, again],
        answers,
      } = castleKeepHome(["Package", "Again"]);

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        const items = await session.importFromHome("worldPack");
        assert.ok(items.includes("import-item-worldPack"), items.join(", "));
        assert.ok(!items.includes("import-item-skinPack"), items.join(", "));

        // Toasts sit over the step bar's right end: the side arrows move between pages.
        await session.step("next");
        await session.waitForPath("/project/world/", "the world page");
        const world = await session.readWorldPage("WORLD");
        assert.equal(world.name, "Castle Keep");
        assert.equal(world.description, "A keep on a cliff above the sea.");
        assert.match(world.version, /^1\.0\.0$/);
        assert.deepEqual(world.cards, [
          ["world-card-WORLD", "true"],
          ["bp-card-WORLD", "true"],
          ["rp-card-WORLD", "true"],
        ]);
        assert.deepEqual(world.icon, [800, 450]);
        await session.screenshot(join(screenshots, "world-imported.png"));

        await session.step("prev");
        await session.waitForPath("/project/art/", "the art page");
        await session.fillArtPage();

        await session.step("next");
        await session.waitForPath("/project/world/", "the world page again");
        await session.step("next");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 60000);
        await session.screenshot(join(screenshots, "world-packaged.png"));

        await checkWorldPackage(zip);

        // A second run finds the world's packed part again and writes the same package.
        await session.click("[data-testid=package-again]");
        await waitUntil(() => existsSync(again), { what: "the second zip", timeoutMs: 60000 });
        await session.waitFor("[data-testid=package-result]", 60000);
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
