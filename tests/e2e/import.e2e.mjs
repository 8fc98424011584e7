import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { skinPng, writeSkinPackFolder, zipFolder } from "./fixtures.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");

const SKINS = [
  ["red_knight", "Red Knight", [200, 40, 40]],
  ["blue_mage", "Blue Mage", [40, 60, 200]],
  ["green_ranger", "Green Ranger", [40, 170, 60]],
  ["gold_king", "Gold King", [220, 180, 40]],
  ["grey_wolf", "Grey Wolf", [120, 120, 130]],
  ["pink_bard", "Pink Bard", [230, 120, 190]],
];

/** Writes a skin pack laid out as a Marketplace package into a zip at `zipPath`. */
function writeSkinPackZip(work, zipPath) {
  const root = join(work, "pack");
  writeSkinPackFolder(
    join(root, "Content/skin_pack"),
    SKINS.map(([id, name, colour]) => [id, name, skinPng(colour)]),
  );
  zipFolder(root, zipPath);
}

const rowsOf = (session, testId) =>
  session.execute(
    `return [...document.querySelectorAll('[data-testid^=${testId}]')].map((e) => e.dataset.testid);`,
  );

export const tests = [
  {
    name: "a skin pack zip picked in the import dialog of the home page lists its skins on the skin page",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const zip = join(home, "Knights.zip");
      writeSkinPackZip(home, zip);
      const answers = [{ dialog: "open", answer: zip }];

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.click("[data-testid=home-import]");
        await session.waitFor("[data-testid=import-dialog]");
        assert.equal(
          await session.execute("return document.querySelector('[data-testid=import-button]').disabled;"),
          true,
        );

        await session.click("[data-testid=open-file-button]");
        await session.waitFor("[data-testid=import-item-skinPack]", 15000);
        assert.deepEqual(await rowsOf(session, "import-item-"), ["import-item-skinPack"]);
        assert.match(await session.text("[data-testid=import-selected]"), /Knights\.zip$/);
        await session.screenshot(join(screenshots, "import-dialog.png"));

        await session.click("[data-testid=import-button]");
        await waitUntil(async () => (await session.url()).endsWith("/project/art/"), {
          what: "the art page after the import",
          timeoutMs: 20000,
        });
        assert.equal(
          await session.execute("return !!document.querySelector('[data-testid=import-dialog]');"),
          false,
        );

        await session.click("[data-testid=wizard-next]");
        await waitUntil(async () => (await session.url()).endsWith("/project/skin-pack/"), {
          what: "the skin page",
        });
        const names = await waitUntil(
          async () => {
            const rows = await session.execute(
              "return [...document.querySelectorAll('[data-testid=skin-row]')].map((row) => row.textContent);",
            );
            return rows.length === SKINS.length ? rows : null;
          },
          { what: "six skin rows", timeoutMs: 15000 },
        );
        assert.deepEqual(
          names,
          SKINS.map(([, name]) => name),
        );

        // The archive was unpacked into the new project's staging folder.
        const projects = join(session.dataDir, "Projects");
        const folder = readdirSync(projects).find((name) => /^[0-9a-f-]{36}$/.test(name));
        assert.ok(folder, "a project folder");
        const staged = readdirSync(join(projects, folder, "out/Content/skin_pack"));
        for (const [id] of SKINS) assert.ok(staged.includes(`${id}.png`), `${id}.png staged`);
      } finally {
        await session.close();
      }
    },
  },
];
