// Bridge throughput: a 256 MB file written from the page to the disk and read
// back into the page through the fs wrappers (ui/ipc/fs.ts, bundled for the
// page), in the real program under WebDriver, against writing and reading the
// same amount natively (dd) in the same run.
// Prints both speeds and their ratio; the goal is at least a third of native
// speed each way. Exit status 1 when the goal is missed. Beside it, for the
// write, a dd that flushes to disk as the bridge does, and for the read, a dd
// that reads the file into one fresh buffer of its size, as the bridge does.
//
//   node bench/bridge_throughput.mjs [size in MiB, default 256]
//   BENCH_RUNS=7 node bench/bridge_throughput.mjs   (paired rounds, median taken; default 5)
//   TESSIVAR_BINARY=build/fs-release/tessivar node bench/bridge_throughput.mjs
//
// Needs a display: run it through scripts/with-display.sh.
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { programPath, startSession } from "../tests/e2e/webdriver.mjs";
import { bundleForPage } from "../tests/e2e/pageBundle.mjs";

const sizeMiB = Number(process.argv[2] ?? 256);
const size = sizeMiB * 1024 * 1024;
const rounds = Number(process.env.BENCH_RUNS ?? 5);
const goal = 1 / 3;
const binary = process.env.TESSIVAR_BINARY ? resolve(process.env.TESSIVAR_BINARY) : programPath;

function timed(command, args) {
  const started = process.hrtime.bigint();
  const result = spawnSync(command, args, { stdio: ["ignore", "ignore", "inherit"] });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")} failed`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const speed = (ms) => size / (1024 * 1024) / (ms / 1000);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
/** A ratio's median over the rounds, with its smallest and largest. */
const spread = (values) =>
  `${median(values).toFixed(2)} (${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)})`;

const session = await startSession({ binary });
try {
  await session.command("POST", "/timeouts", { script: 600000 });
  const file = join(session.dataDir, "bench.bin");
  const nativeFile = join(session.dataDir, "bench-native.bin");
  mkdirSync(session.dataDir, { recursive: true });
  const pageScript =
    (await bundleForPage("ui/ipc/fs.ts", "TessivarFs")) +
    "\n" +
    readFileSync(new URL("./bridge_throughput.page.js", import.meta.url), "utf8");
  const blocks = [`bs=1M`, `count=${sizeMiB}`, "status=none"];

  // Each round times the bridge and then the native tools on the same disk, the file just as
  // warm in the page cache, so that a ratio compares two moments of one machine state.
  const paired = [];
  for (let round = 0; round < rounds; round++) {
    const reply = await session.executeAsync(pageScript, [file, size, 1]);
    if (!reply.ok) throw new Error(`page: ${reply.error}`);
    const [bridge] = reply.value;
    if (!bridge.same) throw new Error("the bytes read back differ from those written");
    if (statSync(file).size !== size) throw new Error("the file on disk has the wrong size");
    paired.push({
      bridgeWrite: bridge.writeMs,
      bridgeRead: bridge.readMs,
      write: timed("dd", ["if=/dev/zero", `of=${nativeFile}`, ...blocks]),
      read: timed("dd", [`if=${file}`, "of=/dev/null", ...blocks]),
      durableWrite: timed("dd", ["if=/dev/zero", `of=${nativeFile}`, "conv=fsync", ...blocks]),
      wholeRead: timed("dd", [
        `if=${file}`,
        "of=/dev/null",
        `bs=${sizeMiB}M`,
        "count=1",
        "iflag=fullblock",
        "status=none",
      ]),
    });
  }
  rmSync(nativeFile, { force: true });

  const ratios = (native, bridge) => paired.map((run) => run[native] / run[bridge]);
  const ms = (key) => median(paired.map((run) => run[key]));
  const rows = [
    ["write", "bridgeWrite", "write"],
    ["read", "bridgeRead", "read"],
  ];
  let met = true;
  console.log(`bridge throughput, ${sizeMiB} MiB, median of ${rounds} paired rounds (min–max):`);
  for (const [what, bridgeKey, nativeKey] of rows) {
    const ratio = median(ratios(nativeKey, bridgeKey));
    met &&= ratio >= goal;
    console.log(
      `  ${what.padEnd(5)} bridge ${speed(ms(bridgeKey)).toFixed(0).padStart(6)} MiB/s (${ms(bridgeKey).toFixed(0)} ms)` +
        `  native ${speed(ms(nativeKey)).toFixed(0).padStart(6)} MiB/s (${ms(nativeKey).toFixed(0)} ms)` +
        `  ratio ${spread(ratios(nativeKey, bridgeKey))}`,
    );
  }
  // A write through the bridge is on disk before it replaces the file; beside dd alone
  // (which leaves the bytes in the page cache) this shows what that flush costs natively.
  console.log(
    `  (write, flushed to disk as the bridge does: dd conv=fsync ${speed(ms("durableWrite")).toFixed(0)} MiB/s` +
      ` (${ms("durableWrite").toFixed(0)} ms), ratio ${spread(ratios("durableWrite", "bridgeWrite"))})`,
  );
  // A read through the bridge lands in a fresh array of the file's size; dd with one block
  // of that size shows what taking that much fresh memory costs natively.
  console.log(
    `  (read, into one fresh buffer of the file's size as the bridge does: dd bs=${sizeMiB}M` +
      ` ${speed(ms("wholeRead")).toFixed(0)} MiB/s (${ms("wholeRead").toFixed(0)} ms),` +
      ` ratio ${spread(ratios("wholeRead", "bridgeRead"))})`,
  );
  console.log(`goal: at least ${goal.toFixed(2)} of native speed each way: ${met ? "met" : "NOT met"}`);
  process.exitCode = met ? 0 : 1;
} finally {
  await session.close();
}
