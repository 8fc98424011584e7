import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { flatPng, langFile, packManifest, writeArtPictures, zipFolder } from "./fixtures.mjs";
import { roadAnswers, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

const BP_UUIDS = ["3c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "4d2e3f4a-5b6c-4d7e-9f8a-0b1c2d3e4f5a"];
const RP_UUIDS = ["5e3f4a5b-6c7d-4e8f-8a9b-1c2d3e4f5a6b", "6f4a5b6c-7d8e-4f9a-9b0c-2d3e4f5a6b7c"];

const manifest = (uuids, type, dependsOn) =>
  packManifest(
    uuids,
    type,
    { min_engine_version: [1, 21, 0] },
    { version: [1, 2, 0], dependencies: [{ uuid: dependsOn, version: [1, 2, 0] }] },
  );

const GOLEM = JSON.stringify({
  format_version: "1.21.0",
  "minecraft:entity": { description: { identifier: "ember:golem" } },
});
const ORE = flatPng(16, 16, [200, 90, 30]);

/**
 * An add-on as a creator exports it: the behaviour and resource pack folders at
 * the top of the archive, or inside one wrapper folder as a zipped folder has them.
 */
export function writeAddon(work, archivePath, wrapper) {
  const root = join(work, "addon");
  const files = {
    "EmberfallBP/manifest.json": manifest(BP_UUIDS, "data", RP_UUIDS[0]),
    "EmberfallBP/pack_icon.png": flatPng(256, 256, [160, 60, 30]),
    "EmberfallBP/texts/en_US.lang": langFile("Emberfall Behaviour", "Golems that walk the embers."),
    "EmberfallBP/entities/ember_golem.json": GOLEM,
    "EmberfallRP/manifest.json": manifest(RP_UUIDS, "resources", BP_UUIDS[0]),
    "EmberfallRP/pack_icon.png": flatPng(256, 256, [30, 60, 160]),
    "EmberfallRP/texts/en_US.lang": langFile("Emberfall Resources", "Glowing ore and golem skins."),
    "EmberfallRP/textures/blocks/ember_ore.png": ORE,
  };
  for (const [name, content] of Object.entries(files)) {
    const path = join(root, wrapper, name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, content);
  }
  zipFolder(root, archivePath);
}

const unzipText = async (zip, entry) => (await run("unzip", ["-p", zip, entry])).stdout;
const unzipBytes = async (zip, entry) =>
  (await run("unzip", ["-p", zip, entry], { encoding: "buffer", maxBuffer: 1 << 24 })).stdout;

/** What a packaged add-on must hold. */
async function checkAddonPackage(zip) {
  const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
  const has = (entry) => assert.ok(entries.includes(entry), `${entry} in ${entries.join(", ")}`);
  const bp = "Content/behavior_packs/EmberfallBP/";
  const rp = "Content/resource_packs/EmberfallRP/";
  for (const folder of [bp, rp]) {
    for (const file of ["manifest.json", "pack_icon.png", "texts/en_US.lang", "texts/languages.json"]) {
      has(folder + file);
    }
  }
  has(`${bp}entities/ember_golem.json`);
  has(`${rp}textures/blocks/ember_ore.png`);
  // Only the two pack folders under Content, and nothing but the three package folders at the top.
  assert.deepEqual(
    [
      ...new Set(
        entries
          .filter((entry) => entry.startsWith("Content/") && !entry.endsWith("/"))
          .map((entry) => entry.split("/").slice(0, 3).join("/")),
      ),
    ].sort(),
    ["Content/behavior_packs/EmberfallBP", "Content/resource_packs/EmberfallRP"],
  );
  assert.deepEqual([...new Set(entries.map((entry) => entry.split("/")[0]))].sort(), [
    "Content",
    "Marketing Art",
    "Store Art",
  ]);
  assert.ok(!entries.some((entry) => entry.endsWith("pack.zip")), "the packed parts are unpacked");

  // The art files are named after the behaviour pack's name.
  const name = "EmberfallBehaviour";
  for (const expected of [
    `Marketing Art/${name}_MarketingKeyArt.jpg`,
    `Marketing Art/${name}_PartnerArt.jpg`,
    ...[0, 1, 2, 3, 4].map((i) => `Marketing Art/${name}_MarketingScreenshot_${i}.jpg`),
    `Store Art/${name}_Thumbnail_0.jpg`,
    `Store Art/${name}_packicon_0.jpg`,
    `Store Art/${name}_panorama.jpg`,
    ...[0, 1, 2, 3, 4].map((i) => `Store Art/${name}_screenshot_${i}.jpg`),
  ]) {
    has(expected);
  }

  // The content files come through byte for byte.
  assert.equal(await unzipText(zip, `${bp}entities/ember_golem.json`), GOLEM);
  assert.ok(
    ORE.equals(await unzipBytes(zip, `${rp}textures/blocks/ember_ore.png`)),
    "ember_ore.png unchanged",
  );

  const bpManifest = JSON.parse(await unzipText(zip, `${bp}manifest.json`));
  const rpManifest = JSON.parse(await unzipText(zip, `${rp}manifest.json`));
  assert.equal(bpManifest.modules[0].type, "data");
  assert.equal(rpManifest.modules[0].type, "resources");
  assert.equal(bpManifest.header.uuid, BP_UUIDS[0]);
  assert.equal(rpManifest.header.uuid, RP_UUIDS[0]);
  assert.deepEqual(bpManifest.header.version, [1, 2, 0]);
  assert.deepEqual(rpManifest.header.min_engine_version, [1, 21, 0]);
  assert.deepEqual(bpManifest.dependencies, [{ uuid: RP_UUIDS[0], version: [1, 2, 0] }]);
  assert.deepEqual(rpManifest.dependencies, [{ uuid: BP_UUIDS[0], version: [1, 2, 0] }]);
  assert.equal(bpManifest.metadata?.product_type, "addon");
  assert.equal(rpManifest.metadata?.product_type, "addon");
  assert.ok(!("capabilities" in bpManifest), "no capabilities in the behaviour pack");

  assert.equal(
    await unzipText(zip, `${bp}texts/en_US.lang`),
    "pack.name=Emberfall Behaviour\npack.description=Golems that walk the embers.\n",
  );
  assert.match(await unzipText(zip, `${rp}texts/en_US.lang`), /^pack\.name=Emberfall Resources$/m);
  for (const folder of [bp, rp]) {
    assert.deepEqual(JSON.parse(await unzipText(zip, `${folder}texts/languages.json`)), ["en_US"]);
    const icon = await unzipBytes(zip, `${folder}pack_icon.png`);
    assert.equal(icon.subarray(1, 4).toString("latin1"), "PNG", `${folder}pack_icon.png is a PNG`);
  }
  await run("unzip", ["-tq", zip]);
}

/** The value of a card's field, or null when it is not on the page. */
const cardFields = (session, testId) =>
  session.execute(
    `const card = document.querySelector("[data-testid=" + arguments[0] + "-ADDON]");
     const value = (field) => card?.querySelector("[data-testid=" + arguments[0] + "-" + field + "]")?.value ?? null;
     return { loaded: card?.dataset.loaded ?? null, name: value("name"), version: value("version"), description: value("description") };`,
    [testId],
  );

const ADDON_ART_SLOTS = ["keyArt", "partnerArt", "packIcon"];

const ROADS = [
  { wrapper: "", archive: "Emberfall.mcaddon", shots: "addon", what: "" },
  { wrapper: "Emberfall", archive: "Emberfall.zip", shots: "addon-wrapped", what: " in a wrapper folder" },
];

/** The failure view's lines, once they name `expected`. */
const failureText = (session, expected) =>
  waitUntil(
    async () => {
      const text = await session.execute(
        "return document.querySelector('[data-testid=package-failure-errors]')?.textContent ?? '';",
      );
      return text.includes(expected) ? text : null;
    },
    { timeoutMs: 60000, what: `the failure view naming ${expected}` },
  );

const missingLangRoad = {
  name: "an add-on whose staged pack lost its language file stops the same way at every Package Again, and writes no zip",
  run: async () => {
    mkdirSync(screenshots, { recursive: true });
    const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
    const source = join(home, "Emberfall.mcaddon");
    writeAddon(home, source, "");
    const zip = join(home, "downloads", "Emberfall Package.zip");
    const answers = roadAnswers(
      source,
      writeArtPictures(home, [180, 70, 20]),
      [zip, zip, zip],
      ADDON_ART_SLOTS,
    );
    const session = await startSession({ home, dialogAnswers: answers });
    try {
      await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
      await session.importFromHome("behaviorPack");
      await session.fillArtPage(ADDON_ART_SLOTS);
      const [uuid] = readdirSync(join(session.dataDir, "Projects"));
      const staged = join(
        session.dataDir,
        "Projects",
        uuid,
        "out",
        "Content",
        "resource_packs",
        "EmberfallRP",
      );
      rmSync(join(staged, "texts", "en_US.lang"));

      await session.step("next");
      await session.waitForPath("/project/addon/", "the add-on page");
      await session.step("next");
      await session.waitForPath("/project/package/", "the package page");
      await session.click("[data-testid=package-start]");
      const expected = "en_US.lang of the imported pack is missing from its staged files";
      const first = await failureText(session, expected);
      for (let again = 1; again <= 2; again++) {
        // Each run draws its own failure view: the one seen is marked, so the next is told apart.
        await session.execute(
          "document.querySelector('[data-testid=package-failure]').dataset.seen = 'yes';",
        );
        await session.click("[data-testid=package-again]");
        await session.waitFor("[data-testid=package-failure]:not([data-seen])", 60000);
        assert.equal(await failureText(session, expected), first, `Package Again ${again}`);
      }
      await session.screenshot(join(screenshots, "addon-missing-lang-again.png"));
      const toasts = await session.execute(
        "return [...document.querySelectorAll('[data-sonner-toast]')].map((toast) => toast.textContent);",
      );
      assert.ok(!toasts.some((text) => text.includes("packaged successfully")), toasts.join(" | "));
      assert.ok(!existsSync(zip), "no zip of a pack without its language file");
      assert.ok(!existsSync(join(staged, "texts", "en_US.lang")), "nothing stands in for the missing file");
    } catch (error) {
      await session.screenshot(join(screenshots, "addon-missing-lang-failure.png")).catch(() => undefined);
      throw error;
    } finally {
      await session.close();
    }
  },
};

export const tests = [
  ...ROADS.map((road) => ({
    name: `an add-on${road.what} imported on the home page shows both packs on the add-on page and is packaged with its art`,
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const source = join(home, road.archive);
      writeAddon(home, source, road.wrapper);
      const pictures = writeArtPictures(home, [180, 70, 20]);
      const zip = join(home, "downloads", "Emberfall Package.zip");
      const answers = roadAnswers(source, pictures, [zip], ADDON_ART_SLOTS);

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        const items = await session.importFromHome("behaviorPack");
        assert.ok(items.includes("import-item-resourcePack"), items.join(", "));
        assert.ok(!items.includes("import-item-worldPack"), items.join(", "));
        assert.ok(!items.includes("import-item-texturePack"), items.join(", "));

        // Toasts sit over the step bar's right end: the side arrows move between pages.
        await session.step("next");
        await session.waitForPath("/project/addon/", "the add-on page");
        await waitUntil(
          async () =>
            (await cardFields(session, "bp-card")).loaded === "true" &&
            (await cardFields(session, "rp-card")).loaded === "true",
          { what: "both add-on cards loaded", timeoutMs: 15000 },
        );
        assert.deepEqual(await cardFields(session, "bp-card"), {
          loaded: "true",
          name: "Emberfall Behaviour",
          version: "1.2.0",
          description: "Golems that walk the embers.",
        });
        assert.deepEqual(await cardFields(session, "rp-card"), {
          loaded: "true",
          name: "Emberfall Resources",
          version: "1.2.0",
          description: "Glowing ore and golem skins.",
        });
        for (const icon of ["behaviorPackIcon", "resourcePackIcon"]) {
          const size = await waitUntil(
            () =>
              session.execute(
                `const image = document.querySelector("[data-testid=pack-icon-" + arguments[0] + "] img");
                 return image && image.complete && image.naturalWidth > 0 ? [image.naturalWidth, image.naturalHeight] : null;`,
                [icon],
              ),
            { what: `the imported ${icon}`, timeoutMs: 15000 },
          );
          assert.deepEqual(size, [256, 256]);
        }
        await session.screenshot(join(screenshots, `${road.shots}-imported.png`));

        await session.step("prev");
        await session.waitForPath("/project/art/", "the art page");
        await session.fillArtPage(ADDON_ART_SLOTS);

        await session.step("next");
        await session.waitForPath("/project/addon/", "the add-on page again");
        await session.step("next");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 60000);
        await session.screenshot(join(screenshots, `${road.shots}-packaged.png`));

        await checkAddonPackage(zip);
      } catch (error) {
        await session.screenshot(join(screenshots, `${road.shots}-failure.png`)).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  })),
  missingLangRoad,
];
