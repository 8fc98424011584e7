import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/;

export const tests = [
  {
    name: "the skin page imports 64 × 64 skins picked in the open dialog, lists them and numbers a repeated name",
    run: async () => {
      const work = mkdtempSync(join(tmpdir(), "tessivar-skins-"));
      const skins = join(work, "skins");
      mkdirSync(skins);
      const red = join(skins, "custom_Red_Knight.png");
      const blue = join(skins, "customSlim_Blue_Mage.png");
      copyFileSync(join(repoRoot, "ui/public/steve_skin.png"), red);
      copyFileSync(join(repoRoot, "ui/public/alex_skin.png"), blue);
      // A second texture with the first one's file name, from another folder.
      mkdirSync(join(work, "more"));
      const secondRed = join(work, "more", "custom_Red_Knight.png");
      copyFileSync(join(repoRoot, "ui/public/alex_skin.png"), secondRed);
      const answers = [
        { dialog: "open", answer: [red, blue] },
        { dialog: "open", answer: [secondRed] },
      ];

      const session = await startSession({ dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.startProject("skin");
        await session.click("[data-testid=wizard-next]");
        await waitUntil(async () => (await session.url()).endsWith("/project/skin-pack/"), {
          what: "the skin page",
        });
        await session.waitFor("#skin_container");

        await session.click("[data-testid=skin-import]");
        const rows = await waitUntil(
          async () => {
            const names = await session.execute(
              "return [...document.querySelectorAll('[data-testid=skin-row]')].map((row) => row.textContent);",
            );
            return names.length === 2 ? names : null;
          },
          { what: "two skin rows", timeoutMs: 15000 },
        );
        assert.deepEqual(rows, ["Red Knight", "Blue Mage"]);

        // The textures are written unchanged into the project's skin folder.
        const projects = join(session.dataDir, "Projects");
        const { readdirSync } = await import("node:fs");
        const uuid = readdirSync(projects).find((name) => UUID.test(name));
        assert.ok(uuid, "a project folder");
        const folder = join(projects, uuid, "out/Content/skin_pack");
        await waitUntil(
          () => {
            try {
              return readFileSync(join(folder, "Blue Mage.png")).equals(readFileSync(blue));
            } catch {
              return false;
            }
          },
          { what: "the written textures" },
        );
        assert.ok(readFileSync(join(folder, "Red Knight.png")).equals(readFileSync(red)));

        // The detected arm model: the classic texture stays "Steve", the slim one shows "Alex".
        await waitUntil(
          async () =>
            (await session.execute(
              "return document.querySelector('[role=radio][aria-checked=true]')?.textContent;",
            )) === "Alex",
          { what: "the slim model of the last skin" },
        );

        // The same file name again is numbered and keeps the first texture as it was.
        await session.click("[data-testid=skin-import]");
        const more = await waitUntil(
          async () => {
            const names = await session.execute(
              "return [...document.querySelectorAll('[data-testid=skin-row]')].map((row) => row.textContent);",
            );
            return names.length === 3 ? names : null;
          },
          { what: "three skin rows", timeoutMs: 15000 },
        );
        assert.deepEqual(more, ["Red Knight", "Blue Mage", "Red Knight 2"]);
        await waitUntil(
          () => {
            try {
              return readFileSync(join(folder, "Red Knight 2.png")).equals(readFileSync(secondRed));
            } catch {
              return false;
            }
          },
          { what: "the numbered texture" },
        );
        assert.ok(readFileSync(join(folder, "Red Knight.png")).equals(readFileSync(red)));

        if (process.env.TESSIVAR_E2E_SCREENSHOT)
          await session.screenshot(process.env.TESSIVAR_E2E_SCREENSHOT);
      } finally {
        await session.close();
      }
    },
  },
];
