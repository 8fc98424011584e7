// Runs every tests/e2e/*.e2e.mjs file. A file exports `tests`: a list of
// { name, run } whose run() throws on failure. Closes with "N passed, N failed".
//
// The tests mostly wait on the window, not on the processor, so a whole run is
// split into E2E_SHARDS processes (2 unless set; 1 runs them in this one), the
// tests dealt out in turn. Every shard but the first gets a display, session
// bus and runtime folder of its own, so no two windows share a screen,
// keyboard or accessibility bus. `node tests/e2e/run.mjs <word>` runs the
// tests whose file or name holds the word, in this process.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const folder = import.meta.dirname;
const shardArg = process.argv.find((arg) => arg.startsWith("--shard="));
const only = process.argv.slice(2).find((arg) => !arg.startsWith("--"));
const shardCount = Math.max(1, Number.parseInt(process.env.E2E_SHARDS ?? "2", 10) || 1);

async function allTests() {
  const tests = [];
  for (const file of readdirSync(folder)
    .filter((name) => name.endsWith(".e2e.mjs"))
    .sort()) {
    const module = await import(pathToFileURL(join(folder, file)).href);
    for (const test of module.tests) tests.push({ file, test });
  }
  return tests;
}

/** Runs the given tests here; answers the counts. */
async function runHere(tests) {
  let passed = 0;
  let failed = 0;
  for (const { file, test } of tests) {
    const started = Date.now();
    try {
      await test.run();
      passed += 1;
      console.log(`ok   ${file} › ${test.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${file} › ${test.name}\n     ${error?.stack ?? error}`);
    }
  }
  return { passed, failed };
}

/** The environment of a shard that starts its own display and session bus. */
const OWN_DISPLAY_UNSET = new Set([
  "DISPLAY",
  "WAYLAND_DISPLAY",
  "XAUTHORITY",
  "DBUS_SESSION_BUS_ADDRESS",
  "XDG_RUNTIME_DIR",
]);

function ownDisplayEnvironment() {
  return Object.fromEntries(Object.entries(process.env).filter(([name]) => !OWN_DISPLAY_UNSET.has(name)));
}

/** Starts shard `index` of `count`; answers its counts once it ends. */
function startShard(index, count, resultFile) {
  const runner = join(folder, "run.mjs");
  const args = [`--shard=${index}/${count}`, `--result=${resultFile}`];
  const child =
    index === 0
      ? spawn(process.execPath, [runner, ...args], { stdio: "inherit" })
      : spawn(resolve(folder, "../../scripts/with-display.sh"), [process.execPath, runner, ...args], {
          stdio: "inherit",
          env: ownDisplayEnvironment(),
        });
  return new Promise((done) => {
    child.on("error", (error) => {
      console.log(`FAIL shard ${index + 1} of ${count} did not start: ${error.message}`);
      done({ passed: 0, failed: 1 });
    });
    child.on("exit", (code, signal) => {
      try {
        done(JSON.parse(readFileSync(resultFile, "utf8")));
      } catch {
        console.log(`FAIL shard ${index + 1} of ${count} ended (${signal ?? code}) without its counts`);
        done({ passed: 0, failed: 1 });
      }
    });
  });
}

if (shardArg) {
  const [index, count] = shardArg.slice("--shard=".length).split("/").map(Number);
  const resultFile = process.argv.find((arg) => arg.startsWith("--result=")).slice("--result=".length);
  const mine = (await allTests()).filter((_, position) => position % count === index);
  writeFileSync(resultFile, JSON.stringify(await runHere(mine)));
  process.exit(0);
}

let counts;
if (only || shardCount === 1) {
  const tests = (await allTests()).filter(({ file, test }) => !only || `${file} ${test.name}`.includes(only));
  counts = await runHere(tests);
} else {
  const results = mkdtempSync(join(tmpdir(), "tessivar-e2e-shards-"));
  const shards = [];
  for (let index = 0; index < shardCount; index += 1) {
    shards.push(startShard(index, shardCount, join(results, `shard-${index}.json`)));
    // xvfb-run -a picks the first free display number: starting the next shard
    // a moment later keeps two of them from choosing the same one.
    await new Promise((done) => setTimeout(done, 2000));
  }
  const all = await Promise.all(shards);
  rmSync(results, { recursive: true, force: true });
  counts = all.reduce(
    (sum, { passed, failed }) => ({ passed: sum.passed + passed, failed: sum.failed + failed }),
    {
      passed: 0,
      failed: 0,
    },
  );
}

console.log(`e2e: ${counts.passed} passed, ${counts.failed} failed`);
process.exit(counts.failed === 0 && counts.passed > 0 ? 0 : 1);
