import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { castleKeepHome } from "./fixtures.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");

const toastTexts =
  "return [...document.querySelectorAll('[data-sonner-toast]')].map((toast) => toast.textContent);";

export const tests = [
  {
    name: "Start Packaging on a new skin pack shows the art check's error and writes nothing",
    run: async () => {
      const session = await startSession({});
      try {
        await session.startProject("skin");

        // Home, art, skin pack, package: the package step is the last one.
        await session.click("[data-testid=progress-step-3]");
        await waitUntil(async () => (await session.url()).endsWith("/project/package/"), {
          what: "the package page",
        });
        assert.equal(await session.text("[data-testid=package-heading]"), "LET THE MAGIC BEGIN");

        await session.click("[data-testid=package-start]");
        const toasts = await waitUntil(
          async () => {
            const texts = await session.execute(toastTexts);
            return texts.some((text) => text.includes("Key Art image not found")) ? texts : null;
          },
          { what: "the key art error toast" },
        );
        assert.ok(!toasts.some((text) => text.includes("packaged successfully")), toasts.join(" | "));
        // The check stops the run before the save dialog: the start button stays.
        await session.waitFor("[data-testid=package-start]");
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "a package run whose world manifest cannot be written ends in the failure view, without a zip",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const {
        home,
        zips: [zip],
        answers,
      } = castleKeepHome(["Package"]);
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.importFromHome("worldPack");
        await session.fillArtPage();

        // A folder in the place of the world's manifest, which the import staged: no write,
        // by root or anyone, gets through.
        const projects = join(session.dataDir, "Projects");
        const [uuid] = readdirSync(projects);
        const blocked = join(projects, uuid, "out", "Content", "world_template", "manifest.json");
        rmSync(blocked, { force: true });
        mkdirSync(blocked, { recursive: true });
        writeFileSync(join(blocked, "in-the-way"), "x");

        await session.click("[data-testid=progress-step-3]");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-failure]", 60000);
        await new Promise((done) => setTimeout(done, 800));
        await session.screenshot(join(screenshots, "package-failure.png"));

        // Which file of which pack, and why, in words: no log tags, no data folder, no stack.
        const errors = await session.text("[data-testid=package-failure-errors]");
        assert.match(
          errors,
          /World Pack: Content\/world_template\/manifest\.json could not be written: a folder of that name is in the way; remove or rename it/,
        );
        assert.doesNotMatch(errors, /\[ERROR\]|\[packag|Projects\/|\.js:\d|"stack"/);
        assert.equal(
          await session.execute("return document.querySelector('[data-testid=package-result]') === null;"),
          true,
        );
        const toasts = await session.execute(toastTexts);
        assert.ok(!toasts.some((text) => text.includes("packaged successfully")), toasts.join(" | "));
        assert.ok(!existsSync(zip), "no zip of a broken package");
        // The page keeps showing the failure past the error flag's reset.
        await new Promise((done) => setTimeout(done, 3500));
        await session.waitFor("[data-testid=package-failure]");
      } catch (error) {
        await session.screenshot(join(screenshots, "package-failure-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
];
