import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { flatPng, langFile, skinPng, writeArtPictures, writeSkinPackFolder } from "./fixtures.mjs";
import { repoRoot, roadAnswers, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

const toastTexts =
  "return [...document.querySelectorAll('[data-sonner-toast]')].map((toast) => toast.textContent);";

const ENTITY = JSON.stringify({
  format_version: "1.21.0",
  "minecraft:entity": { description: { identifier: "meadow:hare" } },
});
const GRASS = flatPng(16, 16, [60, 160, 40]);
// Three free skins: one more than the Marketplace allows in a pack.
const SKINS = [
  ["hare", "Hare", skinPng([150, 120, 90])],
  ["lark", "Lark", skinPng([120, 100, 60])],
  ["vole", "Vole", skinPng([90, 70, 50])],
];

/** A format 1 pack manifest, as older packs and the skin pack beside them have. */
const formatOneManifest = (uuids, type) =>
  JSON.stringify({
    format_version: 1,
    header: { name: "pack.name", description: "pack.description", uuid: uuids[0], version: [1, 0, 0] },
    modules: [{ type, uuid: uuids[1], version: [1, 0, 0] }],
  });

/** An add-on as the game's own folders hold it: behaviour, resource and skin pack side by side. */
function writeMeadow(root) {
  const files = {
    "behavior_packs/MeadowBP/manifest.json": formatOneManifest(
      ["7a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "8b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e"],
      "data",
    ),
    "behavior_packs/MeadowBP/texts/en_US.lang": langFile("Meadow Behaviour", "Hares in the long grass."),
    "behavior_packs/MeadowBP/entities/hare.json": ENTITY,
    "resource_packs/MeadowRP/manifest.json": formatOneManifest(
      ["9c3d4e5f-6a7b-4c8d-8e9f-1a2b3c4d5e6f", "0d4e5f6a-7b8c-4d9e-9f0a-2b3c4d5e6f7a"],
      "resources",
    ),
    "resource_packs/MeadowRP/texts/en_US.lang": langFile("Meadow Resources", "Grass that waves."),
    "resource_packs/MeadowRP/textures/blocks/meadow_grass.png": GRASS,
  };
  for (const [name, content] of Object.entries(files)) {
    const path = join(root, name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, content);
  }
  writeSkinPackFolder(join(root, "skin_packs/MeadowSkins"), SKINS, { name: "Meadow", type: "free" });
}

const unzipText = async (zip, entry) => (await run("unzip", ["-p", zip, entry])).stdout;
const unzipBytes = async (zip, entry) =>
  (await run("unzip", ["-p", zip, entry], { encoding: "buffer", maxBuffer: 1 << 24 })).stdout;

/** The package holds the three packs in their Marketplace places, the skin pack with the creator's prices. */
async function checkPackage(zip) {
  const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
  const files = entries.filter((entry) => entry.startsWith("Content/") && !entry.endsWith("/"));
  const packOf = (entry) =>
    entry.startsWith("Content/skin_pack/") ? "Content/skin_pack" : entry.split("/").slice(0, 3).join("/");
  assert.deepEqual([...new Set(files.map(packOf))].sort(), [
    "Content/behavior_packs/MeadowBP",
    "Content/resource_packs/MeadowRP",
    "Content/skin_pack",
  ]);

  assert.equal(await unzipText(zip, "Content/behavior_packs/MeadowBP/entities/hare.json"), ENTITY);
  assert.ok(
    GRASS.equals(await unzipBytes(zip, "Content/resource_packs/MeadowRP/textures/blocks/meadow_grass.png")),
  );

  const manifest = JSON.parse(await unzipText(zip, "Content/skin_pack/manifest.json"));
  assert.equal(manifest.modules[0].type, "skin_pack");
  const skins = JSON.parse(await unzipText(zip, "Content/skin_pack/skins.json")).skins;
  assert.equal(skins.length, 3, JSON.stringify(skins));
  assert.deepEqual(skins.map((skin) => skin.type).sort(), ["free", "free", "paid"]);
  for (const skin of skins) {
    const texture = await unzipBytes(zip, `Content/skin_pack/${skin.texture}`);
    assert.equal(texture.subarray(1, 4).toString("latin1"), "PNG", `${skin.texture} is a PNG`);
  }
  await run("unzip", ["-tq", zip]);
}

export const tests = [
  {
    name: "an add-on folder with a skin pack beside its packs imports all three, refuses three free skins and packages once one is paid",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const source = join(home, "Meadow");
      writeMeadow(source);
      const pictures = writeArtPictures(home, [90, 150, 60]);
      const zip = join(home, "downloads", "Meadow Package.zip");
      const slots = ["keyArt", "partnerArt", "packIcon"];
      // The refused run ends before the save dialog, so one save answer serves the second run.
      const session = await startSession({
        home,
        dialogAnswers: roadAnswers(source, pictures, [zip], slots),
      });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        const items = await session.importFromHome("skinPack", { folder: true });
        for (const item of ["skinPack", "behaviorPack", "resourcePack"])
          assert.ok(items.includes(`import-item-${item}`), items.join(", "));
        await session.fillArtPage(slots);

        await session.step("next");
        await session.waitForPath("/project/skin-pack/", "the skin page");
        const rows = await waitUntil(
          async () => {
            const texts = await session.execute(
              "return [...document.querySelectorAll('[data-testid=skin-row]')].map((row) => row.textContent);",
            );
            return texts.length === 3 ? texts : null;
          },
          { what: "the skin pack's three skins listed", timeoutMs: 20000 },
        );
        assert.deepEqual(rows, ["Hare", "Lark", "Vole"]);
        if (
          (await session.execute("return document.querySelector('input[name=skinPackName]').value;")) === ""
        )
          await session.type("input[name=skinPackName]", "Meadow");
        await session.screenshot(join(screenshots, "skin-beside-skins.png"));

        await session.step("next");
        await session.waitForPath("/project/addon/", "the add-on page");
        await waitUntil(
          () =>
            session.execute(
              `return ["bp-card-ADDON", "rp-card-ADDON"].every((id) => document.querySelector("[data-testid=" + id + "]")?.dataset.loaded === "true");`,
            ),
          { what: "both add-on cards loaded", timeoutMs: 15000 },
        );
        await session.step("next");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await waitUntil(
          async () =>
            (await session.execute(toastTexts)).some((text) =>
              text.includes("You can only have 2 free skins in a Pack."),
            ),
          { what: "the free skins refusal", timeoutMs: 30000 },
        );
        await session.screenshot(join(screenshots, "skin-beside-refused.png"));
        assert.equal(existsSync(zip), false, "no package after the refusal");
        await session.waitFor("[data-testid=package-start]");

        // One skin marked paid: two free ones are within the rule.
        await session.step("prev");
        await session.waitForPath("/project/addon/", "the add-on page again");
        await session.step("prev");
        await session.waitForPath("/project/skin-pack/", "the skin page again");
        await session.press("[data-testid=skin-row]:nth-child(3)");
        await waitUntil(
          () =>
            session.execute(
              "return document.querySelector('[data-testid=skin-row]:nth-child(3)').ariaSelected === 'true';",
            ),
          { what: "the third skin selected" },
        );
        await session.press("[data-testid=skin-price] button:first-of-type");
        await waitUntil(
          () =>
            session.execute(
              "return document.querySelector('[data-testid=skin-price] button:first-of-type').ariaChecked === 'true';",
            ),
          { what: "the third skin marked paid" },
        );

        await session.step("next");
        await session.waitForPath("/project/addon/", "the add-on page once more");
        await session.step("next");
        await session.waitForPath("/project/package/", "the package page again");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 60000);
        await session.screenshot(join(screenshots, "skin-beside-packaged.png"));
        await checkPackage(zip);
      } catch (error) {
        await session.screenshot(join(screenshots, "skin-beside-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "a skin pack whose skins.json does not parse stops the import with the file and the reason in the toast",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const source = join(home, "Meadow");
      writeMeadow(source);
      writeFileSync(join(source, "skin_packs/MeadowSkins/skins.json"), '{"skins": [');
      const session = await startSession({ home, dialogAnswers: [{ dialog: "open", answer: source }] });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.click("[data-testid=home-import]");
        await session.waitFor("[data-testid=import-dialog]");
        await session.click("[data-testid=open-folder-button]");
        await session.waitFor("[data-testid=import-item-skinPack]", 20000);
        await session.click("[data-testid=import-button]");
        const toast = await waitUntil(
          async () =>
            (await session.execute(toastTexts)).find((text) => text.includes("Failed to import Skin Pack.")),
          { what: "the skin pack's failure toast", timeoutMs: 30000 },
        );
        assert.match(toast, /skin_packs\/MeadowSkins\/skins\.json: \S/);
        assert.doesNotMatch(toast, /No skins found in pack/);
        assert.equal(
          await session.execute(
            "return document.querySelector('[data-testid=import-item-skinPack] [data-testid=import-status]')?.dataset.status;",
          ),
          "3",
          "the skin pack's row marked failed",
        );
        await session.screenshot(join(screenshots, "skin-beside-unparsable.png"));
      } catch (error) {
        await session
          .screenshot(join(screenshots, "skin-beside-unparsable-failure.png"))
          .catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
];
