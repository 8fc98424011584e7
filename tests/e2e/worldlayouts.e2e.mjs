import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  castleKeepWorldFiles,
  skinPng,
  unzipBytes,
  unzipText,
  writeArtPictures,
  writeFiles,
  writeSkinPackFolder,
  zipEntries,
  zipFolder,
} from "./fixtures.mjs";
import { checkWorldTemplate } from "./worldpack.e2e.mjs";
import { repoRoot, roadAnswers, startSession, waitUntil } from "./webdriver.mjs";

const english = JSON.parse(readFileSync(join(repoRoot, "ui/dictionaries/en.json"), "utf8"));

const screenshots = join(repoRoot, "build/e2e-screenshots");

const TEMPLATE = "Content/world_template/";

/** The first segments of `names`, each once, sorted. */
const topNames = (names) => [...new Set(names.map((name) => name.split("/")[0]))].filter(Boolean).sort();

/** The top folders of the package below "Content/", and those of its world template. */
function layoutOf(entries) {
  const below = (prefix) =>
    topNames(entries.filter((e) => e.startsWith(prefix)).map((e) => e.slice(prefix.length)));
  return { content: below("Content/"), template: below(TEMPLATE) };
}

/** What the package's world template holds at its top: the world's own, less the game's backup. */
const templateOf = (world) => topNames(Object.keys(world)).filter((name) => name !== "level.dat_old");

/**
 * A world laid out as a creator's repository keeps it, a `world_template/`
 * folder with `skins` beside it in `skin_pack/`, all below the
 * `castle-keep-main/` folder of a repository's download zip when `wrapped`
 * (and the world itself there, with no `world_template/`, when `wrapped` is
 * "world"), imported from the home page (as a folder, or zipped), filled in and
 * packaged; `check` is handed the import rows, the world page, the package
 * and its entries while the session's home still holds them.
 */
async function worldRoad({ label, world, skins, folder, wrapped = false, beside = {}, check }) {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const top = join(home, "castle-keep");
  const repository = wrapped ? join(top, "castle-keep-main") : top;
  writeFiles(wrapped === "world" ? repository : join(repository, "world_template"), world);
  writeFiles(repository, { "README.md": "# Castle Keep\n", ...beside });
  if (skins) writeSkinPackFolder(join(repository, "skin_pack"), skins);
  const source = folder ? top : join(home, "castle-keep.zip");
  if (!folder) zipFolder(top, source);
  const zip = join(home, "downloads", "Castle Keep.zip");
  const pictures = writeArtPictures(home, [70, 110, 40]);

  const session = await startSession({ home, dialogAnswers: roadAnswers(source, pictures, [zip]) });
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    const items = await session.importFromHome("worldPack", { folder });
    await session.fillArtPage();
    if (skins) {
      await session.step("next");
      await session.waitForPath("/project/skin-pack/", "the skin page");
      await waitUntil(
        async () =>
          (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) ===
          skins.length,
        { what: "the skin pack's skins listed", timeoutMs: 20000 },
      );
    }
    await session.step("next");
    await session.waitForPath("/project/world/", "the world page");
    const page = await session.readWorldPage("WORLD");
    await session.screenshot(join(screenshots, `${label}-world.png`));
    await session.step("next");
    await session.waitForPath("/project/package/", "the package page");
    await session.packageProject();
    await session.screenshot(join(screenshots, `${label}-packaged.png`));
    await check({ items, page, zip, entries: await zipEntries(zip) });
  } catch (error) {
    await session.screenshot(join(screenshots, `${label}-failure.png`)).catch(() => undefined);
    throw error;
  } finally {
    await session.close();
  }
}

/**
 * Castle Keep as a world template without level name or database, its two
 * packs moved out beside it as `behaviors/` and `resources/`.
 */
function templateWithPacksBeside() {
  const world = {};
  const beside = {};
  for (const [name, content] of Object.entries(castleKeepWorldFiles())) {
    if (name === "levelname.txt" || name.startsWith("db/") || name === "level.dat_old") continue;
    if (name.startsWith("behavior_packs/CastleKeepBP/"))
      beside[name.replace("behavior_packs/CastleKeepBP/", "behaviors/")] = content;
    else if (name.startsWith("resource_packs/CastleKeepRP/"))
      beside[name.replace("resource_packs/CastleKeepRP/", "resources/")] = content;
    else world[name] = content;
  }
  return { world, beside };
}

const SKINS = [
  ["archer", "Archer", skinPng([160, 40, 40])],
  ["warden", "Warden", skinPng([40, 40, 160])],
];

export const tests = [
  ...[false, true].map((folder) => ({
    name: `a world below the wrapper folder of a repository's download ${folder ? "unzipped" : "zip"} packages whole, once, at the template`,
    run: async () => {
      const world = castleKeepWorldFiles();
      await worldRoad({
        label: `world-wrapper-${folder ? "folder" : "zip"}`,
        world,
        folder,
        wrapped: "world",
        check: async ({ items, page, zip, entries }) => {
          for (const item of ["worldPack", "behaviorPack", "resourcePack"])
            assert.ok(items.includes(`import-item-${item}`), items.join(", "));
          assert.equal(page.name, "Castle Keep");
          assert.deepEqual(page.cards, [
            ["world-card-WORLD", "true"],
            ["bp-card-WORLD", "true"],
            ["rp-card-WORLD", "true"],
          ]);
          await checkWorldTemplate(zip);
          assert.deepEqual(layoutOf(entries), { content: ["world_template"], template: templateOf(world) });
          assert.ok(!entries.some((entry) => entry.includes("castle-keep-main")), entries.join(", "));
          assert.ok(!entries.some((entry) => entry.includes("README")), "no repository file");
        },
      });
    },
  })),
  {
    name: "world files beside two packs that no world is read from say why in the dialog, and nothing is offered",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const top = join(home, "castle-keep");
      const { world: template, beside } = templateWithPacksBeside();
      // A manifest that names no world_template module: the level.dat alone makes no world.
      const manifest = JSON.parse(template["manifest.json"]);
      manifest.modules = manifest.modules.map((module) => ({ ...module, type: "unknown_module" }));
      template["manifest.json"] = JSON.stringify(manifest);
      writeFiles(join(top, "world_template"), template);
      writeFiles(top, beside);
      const source = join(home, "castle-keep.zip");
      zipFolder(top, source);
      const session = await startSession({ home, dialogAnswers: [{ dialog: "open", answer: source }] });
      try {
        await session.click("[data-testid=home-import]");
        await session.waitFor("[data-testid=import-dialog]");
        await session.click("[data-testid=open-file-button]");
        await session.waitFor("[data-testid=import-world-not-read]", 20000);
        const shown = await session.execute(`return {
          rows: document.querySelectorAll('[data-testid^=import-item-]').length,
          text: document.querySelector('[data-testid=import-analysis]').textContent,
        };`);
        assert.equal(shown.rows, 0);
        assert.ok(shown.text.includes(english.pack.import.noCompatibleContentFound), shown.text);
        assert.ok(shown.text.includes(english.pack.import.worldNotRead), shown.text);
        await session.screenshot(join(screenshots, "world-files-not-read.png"));
      } catch (error) {
        await session
          .screenshot(join(screenshots, "world-files-not-read-failure.png"))
          .catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "a zipped world template without level name or database, its two packs beside it, packages them inside it",
    run: async () => {
      const { world, beside } = templateWithPacksBeside();
      await worldRoad({
        label: "world-template-packs-beside",
        world,
        beside,
        folder: false,
        check: async ({ items, page, zip, entries }) => {
          for (const item of ["worldPack", "behaviorPack", "resourcePack"])
            assert.ok(items.includes(`import-item-${item}`), items.join(", "));
          assert.deepEqual(page.cards, [
            ["world-card-WORLD", "true"],
            ["bp-card-WORLD", "true"],
            ["rp-card-WORLD", "true"],
          ]);
          assert.deepEqual(layoutOf(entries), {
            content: ["world_template"],
            template: [...templateOf(world), "behavior_packs", "levelname.txt", "resource_packs"].sort(),
          });
          // Every file of both packs, inside the template under its own folder name.
          for (const [name, content] of Object.entries(beside)) {
            const packed = name
              .replace(/^behaviors\//, "behavior_packs/behaviors/")
              .replace(/^resources\//, "resource_packs/resources/");
            assert.ok(entries.includes(TEMPLATE + packed), `${packed} in ${entries.join(", ")}`);
            if (name.endsWith("keep_stone.png") || name.endsWith("guard.json"))
              assert.ok(
                Buffer.from(content).equals(await unzipBytes(zip, TEMPLATE + packed)),
                `${name} unchanged`,
              );
          }
          const header = async (path) => JSON.parse(await unzipText(zip, TEMPLATE + path)).header;
          const bp = await header("behavior_packs/behaviors/manifest.json");
          const rp = await header("resource_packs/resources/manifest.json");
          assert.deepEqual(JSON.parse(await unzipText(zip, `${TEMPLATE}world_behavior_packs.json`)), [
            { pack_id: bp.uuid, version: bp.version },
          ]);
          assert.deepEqual(JSON.parse(await unzipText(zip, `${TEMPLATE}world_resource_packs.json`)), [
            { pack_id: rp.uuid, version: rp.version },
          ]);
          assert.ok(Buffer.from(world["level.dat"]).equals(await unzipBytes(zip, `${TEMPLATE}level.dat`)));
        },
      });
    },
  },
  ...[false, true].map((wrapped) => ({
    name: `a zipped world template folder beside a skin pack${wrapped ? ", below a download's wrapper folder," : ""} packages its world once, at the template`,
    run: async () => {
      const world = castleKeepWorldFiles();
      await worldRoad({
        label: wrapped ? "world-template-wrapped-zip" : "world-template-zip",
        world,
        skins: SKINS,
        folder: false,
        wrapped,
        check: async ({ items, page, zip, entries }) => {
          for (const item of ["skinPack", "worldPack", "behaviorPack", "resourcePack"])
            assert.ok(items.includes(`import-item-${item}`), items.join(", "));
          assert.equal(page.name, "Castle Keep");
          // The world's own files at the template, its packs inside it, nothing of the source again below it.
          await checkWorldTemplate(zip);
          assert.deepEqual(layoutOf(entries), {
            content: ["skin_pack", "world_template"],
            template: templateOf(world),
          });
          assert.ok(entries.includes("Content/skin_pack/skins.json"), entries.join(", "));
          assert.ok(!entries.some((entry) => entry.includes("README")), "no repository file");
        },
      });
    },
  })),
  {
    name: "a world folder whose only pack is a resource pack packages as a world carrying that pack",
    run: async () => {
      const world = Object.fromEntries(
        Object.entries(castleKeepWorldFiles()).filter(
          ([name]) => !name.startsWith("behavior_packs/") && name !== "world_behavior_packs.json",
        ),
      );
      await worldRoad({
        label: "world-resource-pack-folder",
        world,
        folder: true,
        check: async ({ items, page, zip, entries }) => {
          assert.ok(items.includes("import-item-resourcePack"), items.join(", "));
          assert.ok(!items.includes("import-item-texturePack"), items.join(", "));
          assert.deepEqual(page.cards, [
            ["world-card-WORLD", "true"],
            ["bp-card-WORLD", "false"],
            ["rp-card-WORLD", "true"],
          ]);
          assert.deepEqual(layoutOf(entries), {
            content: ["world_template"],
            template: templateOf(world),
          });
          // The world's binary files and the pack's texture come through byte for byte.
          for (const name of [
            "level.dat",
            "db/CURRENT",
            "db/000005.ldb",
            "resource_packs/CastleKeepRP/textures/blocks/keep_stone.png",
          ]) {
            assert.ok(
              Buffer.from(world[name]).equals(await unzipBytes(zip, TEMPLATE + name)),
              `${name} unchanged`,
            );
          }
          const rpManifest = JSON.parse(
            await unzipText(zip, `${TEMPLATE}resource_packs/CastleKeepRP/manifest.json`),
          );
          assert.equal(rpManifest.modules[0].type, "resources");
          assert.deepEqual(JSON.parse(await unzipText(zip, `${TEMPLATE}world_resource_packs.json`)), [
            { version: rpManifest.header.version, pack_id: rpManifest.header.uuid },
          ]);
          assert.match(
            await unzipText(zip, `${TEMPLATE}resource_packs/CastleKeepRP/texts/en_US.lang`),
            /^pack\.name=Castle Keep Resources$/m,
          );
        },
      });
    },
  },
];
