import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { chooseMenuItem, startSession, waitUntil } from "./webdriver.mjs";

const dialog = "[data-testid=settings-dialog]";

/** A picture of the window once the tab's motion has settled, when E2E_SCREENSHOTS names a folder. */
async function picture(session, name) {
  if (!process.env.E2E_SCREENSHOTS) return;
  await session.screenshot(join(process.env.E2E_SCREENSHOTS, `${name}.png`));
}

export const tests = [
  {
    name: "the settings menu item opens the dialog, whose changes are saved at once",
    run: async () => {
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]");
        await chooseMenuItem("settings");
        await session.waitFor(dialog);
        assert.match(await session.text(`${dialog} [role=tab][aria-selected=true]`), /General/);
        await picture(session, "settings-general");

        await session.click("[data-testid=debug-mode]");
        const settingsFile = join(session.dataDir, "settings.json");
        await waitUntil(
          () => {
            try {
              return JSON.parse(readFileSync(settingsFile, "utf8")).debug === true;
            } catch {
              return false;
            }
          },
          { what: "debug saved in settings.json" },
        );

        await session.click(`${dialog} button[role=tab]:nth-of-type(2)`);
        await session.waitFor("[data-testid=settings-project]");
        await picture(session, "settings-project");
        await session.click(`${dialog} button[role=tab]:nth-of-type(3)`);
        await picture(session, "settings-changelog");
      } finally {
        await session.close();
      }
    },
  },
];
