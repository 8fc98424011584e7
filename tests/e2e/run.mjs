// Runs every tests/e2e/*.e2e.mjs file. A file exports `tests`: a list of
// { name, run } whose run() throws on failure. Closes with "N passed, N failed".
//
// The tests mostly wait on the window, not on the processor, so a whole run is
// split into E2E_SHARDS processes (2 unless set; 1 runs them in this one). The
// tests are dealt longest first, each to the shard with the least time so far,
// by the typical durations in durations.json (a test not listed there counts
// as the median of those listed); a whole run writes what it measured to
// build/e2e-durations.json. Every shard but the first gets a display, session
// bus and runtime folder of its own, so no two windows share a screen,
// keyboard or accessibility bus. `node tests/e2e/run.mjs <word>` runs the
// tests whose file or name holds the word, in this process.
import { spawn } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { pathToFileURL } from "node:url";

const folder = import.meta.dirname;
const shardArg = process.argv.find((arg) => arg.startsWith("--shard="));
const only = process.argv.slice(2).find((arg) => !arg.startsWith("--"));
const shardCount = Math.max(1, Number.parseInt(process.env.E2E_SHARDS ?? "2", 10) || 1);

const key = ({ file, test }) => `${file} › ${test.name}`;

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

/** Runs the given tests here; answers the counts and what each test took (ms). */
async function runHere(tests) {
  let passed = 0;
  let failed = 0;
  const durations = {};
  for (const entry of tests) {
    const started = Date.now();
    try {
      await entry.test.run();
      passed += 1;
      durations[key(entry)] = Date.now() - started;
      console.log(`ok   ${key(entry)} (${durations[key(entry)]} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${key(entry)}\n     ${error?.stack ?? error}`);
    }
  }
  return { passed, failed, durations };
}

/**
 * Deals `tests` over `count` shards: longest first, each to the shard with the
 * least time so far. Each shard keeps the tests in their order of the run.
 */
function deal(tests, count) {
  const known = JSON.parse(readFileSync(join(folder, "durations.json"), "utf8"));
  const listed = Object.values(known).sort((a, b) => a - b);
  const usual = listed.length > 0 ? listed[Math.floor(listed.length / 2)] : 1;
  const expected = (entry) => known[key(entry)] ?? usual;
  const shards = Array.from({ length: count }, () => ({ time: 0, positions: [] }));
  const longestFirst = tests.map((entry, position) => ({ position, time: expected(entry) }));
  longestFirst.sort((a, b) => b.time - a.time || a.position - b.position);
  for (const { position, time } of longestFirst) {
    const least = shards.reduce((best, shard) => (shard.time < best.time ? shard : best));
    least.time += time;
    least.positions.push(position);
  }
  return shards.map((shard) => shard.positions.sort((a, b) => a - b).map((position) => tests[position]));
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

/**
 * Starts shard `index` of `count`. Answers `started`, which settles once the
 * shard runs (inside its own display, when it has one) or has ended, and
 * `ended`, its counts once it ends.
 */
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
  let exited = false;
  const ended = new Promise((done) => {
    child.on("error", (error) => {
      exited = true;
      console.log(`FAIL shard ${index + 1} of ${count} did not start: ${error.message}`);
      done({ passed: 0, failed: 1, durations: {} });
    });
    child.on("exit", (code, signal) => {
      exited = true;
      try {
        done(JSON.parse(readFileSync(resultFile, "utf8")));
      } catch {
        console.log(`FAIL shard ${index + 1} of ${count} ended (${signal ?? code}) without its counts`);
        done({ passed: 0, failed: 1, durations: {} });
      }
    });
  });
  const started = (async () => {
    while (!exited && !existsSync(`${resultFile}.started`)) await sleep(50);
  })();
  return { started, ended };
}

/** Writes what a whole run measured, beside the table it was dealt by, for the next update of that table. */
function writeDurations(tests, measured) {
  const known = JSON.parse(readFileSync(join(folder, "durations.json"), "utf8"));
  const table = {};
  for (const name of tests.map(key).sort()) {
    const time = measured[name] ?? known[name];
    if (time !== undefined) table[name] = time;
  }
  const out = resolve(folder, "../../build/e2e-durations.json");
  mkdirSync(dirname(out), { recursive: true });
  writeFileSync(out, `${JSON.stringify(table, null, 2)}\n`);
  const slowest = Object.entries(measured)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 5)
    .map(([name, time]) => `     ${(time / 1000).toFixed(0)} s ${name}`);
  console.log(`e2e: slowest tests (all in ${out}):\n${slowest.join("\n")}`);
}

if (shardArg) {
  const [index, count] = shardArg.slice("--shard=".length).split("/").map(Number);
  const resultFile = process.argv.find((arg) => arg.startsWith("--result=")).slice("--result=".length);
  writeFileSync(`${resultFile}.started`, "");
  const mine = deal(await allTests(), count)[index];
  writeFileSync(resultFile, JSON.stringify(await runHere(mine)));
  process.exit(0);
}

let counts;
if (only || shardCount === 1) {
  const tests = (await allTests()).filter(({ file, test }) => !only || `${file} ${test.name}`.includes(only));
  counts = await runHere(tests);
  if (!only) writeDurations(tests, counts.durations);
} else {
  const tests = await allTests();
  deal(tests, shardCount).forEach((mine, index) => {
    console.log(`e2e: shard ${index + 1} of ${shardCount}: ${mine.length} tests`);
  });
  const results = mkdtempSync(join(tmpdir(), "tessivar-e2e-shards-"));
  const shards = [];
  for (let index = 0; index < shardCount; index += 1) {
    const shard = startShard(index, shardCount, join(results, `shard-${index}.json`));
    shards.push(shard.ended);
    // xvfb-run -a takes the first display number without a lock file: the next
    // shard starts once this one's display is up, so two never choose the same.
    await shard.started;
  }
  const all = await Promise.all(shards);
  rmSync(results, { recursive: true, force: true });
  counts = all.reduce(
    (sum, { passed, failed, durations }) => ({
      passed: sum.passed + passed,
      failed: sum.failed + failed,
      durations: { ...sum.durations, ...durations },
    }),
    { passed: 0, failed: 0, durations: {} },
  );
  writeDurations(tests, counts.durations);
}

console.log(`e2e: ${counts.passed} passed, ${counts.failed} failed`);
process.exit(counts.failed === 0 && counts.passed > 0 ? 0 : 1);
