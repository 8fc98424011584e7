import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");

async function withSession(options, body) {
  const session = await startSession(options);
  try {
    await body(session);
  } finally {
    await session.close({ keepHome: options.keepHome });
  }
}

/** A home folder whose settings.json asks for a language before the first start. */
function homeWithLanguage(language) {
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const data = join(home, "data", "TessivarByOrlenmoor");
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "settings.json"), JSON.stringify({ language }));
  return home;
}

export const tests = [
  {
    name: "the home page renders in English, Spanish and French",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const starts = new Set();
      for (const language of ["en", "es", "fr"]) {
        await withSession({ home: homeWithLanguage(language) }, async (session) => {
          await waitUntil(
            async () =>
              (await session.execute(
                "return document.querySelector('[data-testid=app]')?.getAttribute('data-language');",
              )) === language,
            { what: `language ${language}`, timeoutMs: 15000 },
          );
          await session.waitFor("[data-testid=tile-skin]");
          const start = await session.text("[data-testid=home-start]");
          assert.ok(start.trim().length > 0);
          starts.add(start);
          await session.screenshot(join(screenshots, `home-${language}.png`));
        });
      }
      assert.equal(starts.size, 3, `start button texts: ${[...starts].join(" | ")}`);
    },
  },
  {
    name: "choosing the skin tile and Start reaches the art page; the session and settings are saved",
    run: () =>
      withSession({}, async (session) => {
        await session.startProject("skin");
        const current = await waitUntil(
          () =>
            session.execute(
              "return document.querySelector('[aria-current=step]')?.getAttribute('data-testid');",
            ),
          { what: "the wizard's current step" },
        );
        assert.equal(current, "progress-step-1");

        const sessions = join(session.dataDir, "Sessions");
        const record = await waitUntil(
          () => {
            for (const folder of existsSync(sessions) ? readdirSync(sessions) : []) {
              const file = join(sessions, folder, "session.json");
              if (!existsSync(file)) continue;
              const parsed = JSON.parse(readFileSync(file, "utf8"));
              if (parsed.project) return parsed;
            }
            return null;
          },
          { what: "session.json with the project" },
        );
        assert.equal(record.project.packType, "skin");
        assert.ok(record.project.skinPack, "the project holds a skin pack");
        // The first-run settings are written behind the page, so they may land a moment later.
        const settingsFile = join(session.dataDir, "settings.json");
        await waitUntil(() => existsSync(settingsFile), { what: "settings.json" });
        const settings = JSON.parse(readFileSync(settingsFile, "utf8"));
        assert.equal(typeof settings.language, "string");
        assert.equal(typeof settings.animatedLayout, "boolean");
        assert.equal(typeof settings.deleteProjectEveryTime, "number");
      }),
  },
  {
    name: "a page reload keeps the stored theme",
    run: () =>
      withSession({}, async (session) => {
        await session.waitFor("[data-testid=tile-skin]");
        assert.ok(await session.execute("return document.documentElement.classList.contains('dark');"));
        await session.execute("localStorage.setItem('theme', 'light'); location.reload();");
        await waitUntil(
          async () => {
            try {
              return await session.execute(
                "return document.readyState === 'complete' && document.documentElement.classList.contains('light');",
              );
            } catch {
              return false;
            }
          },
          { what: "the light theme after the reload" },
        );
      }),
  },
];
