import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { FILL, fill } from "./fixtures.mjs";
import { bundleForPage } from "./pageBundle.mjs";
import { programsOf, startSession, waitUntil, writesUnderWay } from "./webdriver.mjs";

const PROJECT = "Projects/2b7f6c3e-9d41-4a8e-b0c5-7e1f2a3d4c5b";
const ART_SIZE = 12 * 1024 * 1024;
const PAD_SIZE = 5 * 1024 * 1024;

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

/** Files below the application data folder that end in ".tmp", the browser engine's own folder left out. */
function temporaryFiles(dataDir) {
  const found = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) {
        if (relative(dataDir, path) !== "WebKit") walk(path);
      } else if (entry.name.endsWith(".tmp")) {
        found.push(relative(dataDir, path));
      }
    }
  };
  if (existsSync(dataDir)) walk(dataDir);
  return found;
}

/**
 * Saves the project over and over the way the page does: the project file as
 * text through a temporary file and a rename (large text travels in parts), and
 * a large picture through the file channel.
 */
const SAVE_LOOP = `${FILL};
const [folder, round, padSize, artSize] = arguments;
window.__saves = 0;
const pad = "p".repeat(padSize);
const art = fill(artSize, 7);
(async () => {
  for (let save = 1; ; save++) {
    const text = JSON.stringify({ round, save, pad });
    await Promise.all([
      TessivarAtomic.writeFileAtomic(TessivarFs, folder + "/project.json", text),
      TessivarFs.writeFile(folder + "/art.bin", art),
    ]);
    window.__saves = save;
  }
})().catch((error) => (window.__saveError = String(error)));
return true;`;

export const tests = [
  {
    name: "saves killed at random moments leave the project whole and no temporary file after the next start",
    run: async () => {
      const wrappers =
        (await bundleForPage("ui/ipc/fs.ts", "TessivarFs")) +
        ";" +
        (await bundleForPage("ui/store/persistence/atomicWrite.ts", "TessivarAtomic"));
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const art = sha256(fill(ART_SIZE, 7));
      const rounds = 5;
      try {
        for (let round = 1; round <= rounds + 1; round++) {
          const session = await startSession({ home });
          try {
            await session.waitFor("[data-testid=home-page]", 30000);
            const folder = join(session.dataDir, PROJECT);
            if (round > 1) {
              // The start removes what the killed run left; the program's own writes go on meanwhile.
              await waitUntil(async () => temporaryFiles(session.dataDir).length === 0, {
                timeoutMs: 20000,
                what: `no temporary file after restart ${round - 1}: ${temporaryFiles(session.dataDir)}`,
              });
              // The last whole save or the one before: never a cut or mixed file.
              const project = JSON.parse(readFileSync(join(folder, "project.json"), "utf8"));
              assert.equal(project.round, round - 1);
              assert.equal(project.pad.length, PAD_SIZE);
              if (existsSync(join(folder, "art.bin")))
                assert.equal(sha256(readFileSync(join(folder, "art.bin"))), art);
            }
            if (round > rounds) break;

            const created = await session.executeAsync(
              `${wrappers}; await TessivarFs.mkdir(args[0], { recursive: true }); return true;`,
              [folder],
            );
            assert.deepEqual(created, { ok: true, value: true });
            assert.equal(
              await session.execute(`${wrappers}; ${SAVE_LOOP}`, [folder, round, PAD_SIZE, ART_SIZE]),
              true,
            );
            await waitUntil(
              async () => await session.execute("return window.__saves || window.__saveError;"),
              {
                timeoutMs: 60000,
                what: "a first whole save",
              },
            );
            assert.equal(await session.execute("return window.__saveError ?? null;"), null);
            const [program] = programsOf(home, session.driver.pid).filter(({ command }) =>
              command.includes("--automation"),
            );
            assert.ok(program, "the program runs");
            // Somewhere in a later save, while one of its files is being written: the
            // page's temporary file, or the native write's file of no name.
            const underWay = () =>
              temporaryFiles(session.dataDir).length > 0 || writesUnderWay(program.pid, folder).length > 0;
            await new Promise((done) => setTimeout(done, Math.floor(Math.random() * 1500)));
            await waitUntil(async () => underWay(), { what: "a write under way" });
            process.kill(program.pid, "SIGKILL");
          } finally {
            await session.close({ keepHome: true });
          }
        }
      } finally {
        rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    },
  },
];
