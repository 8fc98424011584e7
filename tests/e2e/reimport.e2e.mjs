import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { skinPackLang, skinPng, writeSkinPackFolder, zipEntries, zipFolder } from "./fixtures.mjs";
import { chooseMenuItem, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");

/**
 * A skin pack zipped as a Marketplace package, its manifest as a creator's
 * tool writes it: `skins` as [id, name, colour], `texts` as language file →
 * content, `extra` as file name → content beside them.
 */
function writeSkinPackZip(work, name, { skins, texts, extra }) {
  const root = join(work, name);
  writeSkinPackFolder(
    join(root, "Content/skin_pack"),
    skins.map(([id, skin, colour]) => [id, skin, skinPng(colour)]),
    { name, type: "free", comment: "made by a creator's tool", version: "1.0.0", texts, extra },
  );
  const zip = join(work, `${name}.zip`);
  zipFolder(root, zip);
  return zip;
}

const KNIGHTS = [
  ["red_knight", "Red Knight", [200, 40, 40]],
  ["gold_knight", "Gold Knight", [220, 180, 40]],
];
const MAGES = [
  ["blue_mage", "Blue Mage", [40, 60, 200]],
  ["green_mage", "Green Mage", [40, 170, 60]],
];

const projectFolders = (session) => {
  const projects = join(session.dataDir, "Projects");
  return existsSync(projects) ? readdirSync(projects).filter((name) => /^[0-9a-f-]{36}$/.test(name)) : [];
};

const present = (session, selector) =>
  session.execute(`return !!document.querySelector(${JSON.stringify(selector)});`);

/** Opens the import dialog from the menu and picks the next answered file. */
async function pickInDialog(session) {
  await chooseMenuItem("import_file");
  await session.waitFor("[data-testid=import-dialog]");
  await session.click("[data-testid=open-file-button]");
  await session.waitFor("[data-testid=import-item-skinPack]", 15000);
}

/** Imports from the home page the first answered file. */
async function importFromHome(session) {
  await session.click("[data-testid=home-import]");
  await session.waitFor("[data-testid=import-dialog]");
  await session.click("[data-testid=open-file-button]");
  await session.waitFor("[data-testid=import-item-skinPack]", 15000);
  await session.click("[data-testid=import-button]");
  await session.waitForPath("/project/art/", "the art page after the import");
}

export const tests = [
  {
    name: "a skin pack imported over an imported one leaves none of the first one's files in the package",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const knights = writeSkinPackZip(home, "Knights", {
        skins: KNIGHTS,
        texts: {
          "en_US.lang": skinPackLang("Knights", KNIGHTS),
          "de_DE.lang": skinPackLang("Knights", KNIGHTS),
        },
        extra: { "credits.txt": "Drawn by the knights' painter\n" },
      });
      const mages = writeSkinPackZip(home, "Mages", {
        skins: MAGES,
        texts: { "en_US.lang": skinPackLang("Mages", MAGES) },
      });
      const zip = join(home, "downloads", "Mages Package.zip");
      const answers = [
        { dialog: "open", answer: knights },
        { dialog: "open", answer: mages },
        { dialog: "save", answer: zip },
      ];
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await importFromHome(session);
        const [folder] = projectFolders(session);
        const stagedSkins = join(session.dataDir, "Projects", folder, "out/Content/skin_pack");
        assert.ok(existsSync(join(stagedSkins, "credits.txt")), "the first import is staged");

        // With a project open, the first press warns; the dialog opened again imports.
        await pickInDialog(session);
        await session.click("[data-testid=open-file-button]");
        await waitUntil(async () => !(await present(session, "[data-testid=import-dialog]")), {
          what: "the dialog closed by the warning",
        });
        await chooseMenuItem("import_file");
        await session.waitFor("[data-testid=import-item-skinPack]");
        await session.click("[data-testid=open-file-button]");
        await waitUntil(async () => !(await present(session, "[data-testid=import-dialog]")), {
          what: "the second import to end",
          timeoutMs: 30000,
        });
        assert.deepEqual(projectFolders(session), [folder], "the same project took the second import");
        const staged = readdirSync(stagedSkins).sort();
        for (const stale of ["credits.txt", "red_knight.png", "gold_knight.png"]) {
          assert.ok(!staged.includes(stale), `${stale} left in ${staged.join(", ")}`);
        }
        assert.ok(!readdirSync(join(stagedSkins, "texts")).includes("de_DE.lang"), "the old German texts");

        await chooseMenuItem("save_unfinished_package");
        // The package is written under a temporary name and renamed: once it is there, it is whole.
        await waitUntil(() => existsSync(zip), { what: "the unfinished package", timeoutMs: 60000 });
        const entries = await zipEntries(zip);
        const skinEntries = entries.filter((entry) => entry.startsWith("Content/skin_pack/"));
        assert.ok(
          skinEntries.some((entry) => /Blue_Mage\.png$/i.test(entry)),
          skinEntries.join(", "),
        );
        for (const stale of ["credits.txt", "red_knight.png", "gold_knight.png", "texts/de_DE.lang"]) {
          assert.ok(
            !skinEntries.includes(`Content/skin_pack/${stale}`),
            `${stale} in ${skinEntries.join(", ")}`,
          );
        }
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "the import dialog's reset names what it does and discards the project only once confirmed",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const knights = writeSkinPackZip(home, "Knights", {
        skins: KNIGHTS,
        texts: { "en_US.lang": skinPackLang("Knights", KNIGHTS) },
      });
      const answers = [
        { dialog: "open", answer: knights },
        { dialog: "open", answer: knights },
      ];
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await importFromHome(session);
        const [folder] = projectFolders(session);
        assert.ok(folder, "a project folder");

        await pickInDialog(session);
        const label = await session.execute(
          "return document.querySelector('[data-testid=reset-pack-button]').getAttribute('aria-label');",
        );
        assert.equal(label, "Discard the project and the selection");

        // Cancel keeps the project, its folder and the dialog.
        await session.click("[data-testid=reset-pack-button]");
        await session.waitFor("[data-testid=confirm-modal]");
        await session.screenshot(join(screenshots, "import-reset-confirmation.png"));
        assert.match(await session.text("[data-testid=confirm-modal]"), /Discard this project\?/);
        await session.click("[data-testid=confirm-modal-close]");
        await waitUntil(async () => !(await present(session, "[data-testid=confirm-modal]")), {
          what: "the confirmation to close",
        });
        assert.ok(await present(session, "[data-testid=import-dialog]"), "the import dialog stays");
        assert.deepEqual(projectFolders(session), [folder]);

        // Confirmed, the project and its folder go; the dialog stays, empty.
        await session.click("[data-testid=reset-pack-button]");
        await session.waitFor("[data-testid=confirm-modal]");
        await session.click("[data-testid=confirm-modal-confirm]");
        await waitUntil(async () => projectFolders(session).length === 0, {
          what: "the project folder to go",
        });
        await waitUntil(async () => !(await present(session, "[data-testid=import-selected]")), {
          what: "the choice to be cleared",
        });
        assert.ok(await present(session, "[data-testid=import-dialog]"), "the import dialog stays");
      } finally {
        await session.close();
      }
    },
  },
];
