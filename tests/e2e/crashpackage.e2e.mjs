import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { writeArtPictures, writeWorldZip } from "./fixtures.mjs";
import { programsOf, roadAnswers, startSession, waitUntil, writesUnderWay } from "./webdriver.mjs";

const run = promisify(execFile);
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// Incompressible, so that the package is written for a while and its size says how far it got.
const BULK = 40 * 1024 * 1024;
const PACKAGE = "Castle Keep.zip";
// Gives every temporary file a name, as a file system without unnamed files does.
const NAMED = "TESSIVAR_TEST_NAMED_TEMPORARY_FILES";

/**
 * Imports the world, fills the art page and starts packaging into the
 * creator's download folder; with `first`, lets one package be written whole
 * and starts a second one. Kills the program once the package being written
 * holds `killAt` bytes. Answers whether it was still being written then, and
 * the hash of the whole first package.
 */
async function packageAndKill(session, downloads, killAt, { first = false } = {}) {
  let firstHash;
  await session.importFromHome("worldPack");
  await session.fillArtPage();
  await session.click("[data-testid=progress-step-3]");
  await session.waitForPath("/project/package/", "the package page");
  await session.click("[data-testid=package-start]");
  if (first) {
    await session.waitFor("[data-testid=package-result]", 120000);
    firstHash = sha256(readFileSync(join(downloads, PACKAGE)));
    await session.click("[data-testid=package-again]");
  }
  const [program] = programsOf(session.home, session.driver.pid).filter(({ command }) =>
    command.includes("--automation"),
  );
  assert.ok(program, "the program runs");
  // Looked at often: a package of this size is written within a second on a quiet machine.
  const deadline = Date.now() + 240000;
  let seen = 0;
  for (;;) {
    const [size] = writesUnderWay(program.pid, downloads);
    if (size !== undefined) seen = Math.max(seen, size);
    if (size !== undefined && size >= killAt) break;
    // Written whole before the moment came: the kill finds a finished package.
    if (size === undefined && seen > 0) break;
    if (Date.now() > deadline) throw new Error(`no package was written into ${downloads}`);
    await new Promise((done) => setTimeout(done, 2));
  }
  process.kill(program.pid, "SIGKILL");
  return { midWrite: seen >= killAt, firstHash };
}

/**
 * Right after a start, before anything is done in the window: the download
 * folder holds the package and nothing else, and the data folder's write
 * journal is empty. Answers the package's hash.
 */
async function checkAfterStart(session, downloads) {
  await session.waitFor("[data-testid=home-page]", 30000);
  // The start's sweep runs beside the page.
  const names = await waitUntil(
    async () => {
      const found = readdirSync(downloads);
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 20000, what: `only the package in ${downloads}: ${readdirSync(downloads)}` },
  );
  assert.deepEqual(names, [PACKAGE]);
  const journal = join(session.dataDir, "pending-writes");
  await waitUntil(async () => readdirSync(journal).length === 0, {
    timeoutMs: 20000,
    what: "an empty write journal",
  });
  return sha256(readFileSync(join(downloads, PACKAGE)));
}

export const tests = [
  {
    name: "a package killed while it is written into the creator's folder leaves the earlier one whole and nothing else after the next start",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const source = join(home, "Castle Keep Source.zip");
      writeWorldZip(home, source, { "db/000099.ldb": randomBytes(BULK) });
      const pictures = writeArtPictures(home, [30, 50, 120]);
      const downloads = join(home, "downloads");
      const zip = join(downloads, PACKAGE);
      const answers = (saves) => roadAnswers(source, pictures, Array(saves).fill(zip));
      // Where to kill each run, and whether its temporary file has a name (as on a
      // file system without unnamed files, where the next start must remove it).
      const rounds = [
        { killAt: BULK / 2, named: false },
        { killAt: 1024 * 1024, named: true },
        { killAt: (BULK * 4) / 5, named: true },
      ];
      let earlier;
      let midWrite = false;
      try {
        for (let round = 0; round <= rounds.length; round++) {
          const { killAt, named } = rounds[round] ?? {};
          const session = await startSession({
            home,
            dialogAnswers: answers(round === 0 ? 2 : 1),
            env: named ? { [NAMED]: "1" } : {},
          });
          try {
            if (round > 0) {
              const hash = await checkAfterStart(session, downloads);
              // The earlier package, whole, or the new one written whole before the kill came.
              if (midWrite) assert.equal(hash, earlier, `the earlier package after run ${round - 1}`);
              else await run("unzip", ["-tq", zip]);
              earlier = hash;
            }
            if (round === rounds.length) break;
            const outcome = await packageAndKill(session, downloads, killAt, { first: round === 0 });
            if (round === 0) earlier = outcome.firstHash;
            midWrite = outcome.midWrite;
          } finally {
            await session.close({ keepHome: true });
          }
          // A named file stays until the next start; an unnamed one went with the process.
          const left = readdirSync(downloads).filter((name) => name !== PACKAGE);
          if (midWrite) assert.equal(left.length, named ? 1 : 0, `left by run ${round}: ${left}`);
          // The early kill of a named write always comes mid-write: the start's sweep is tested.
          if (killAt === 1024 * 1024) assert.ok(midWrite, "the package was being written at the kill");
        }
      } finally {
        rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    },
  },
];
