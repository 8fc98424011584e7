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
//   BENCH_RUNS=5 node bench/bridge_throughput.mjs   (rounds, best taken; default 3)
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
const rounds = Number(process.env.BENCH_RUNS ?? 3);
const goal = 1 / 3;
const binary = process.env.TESSIVAR_BINARY ? resolve(process.env.TESSIVAR_BINARY) : programPath;

function timed(command, args) {
  const started = process.hrtime.bigint();
  const result = spawnSync(command, args, { stdio: ["ignore", "ignore", "inherit"] });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")} failed`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const best = (values) => Math.min(...values);
const speed = (ms) => size / (1024 * 1024) / (ms / 1000);

const session = await startSession({ binary });
try {
  await session.command("POST", "/timeouts", { script: 600000 });
  const file = join(session.dataDir, "bench.bin");
  mkdirSync(session.dataDir, { recursive: true });
  const pageScript =
    (await bundleForPage("ui/ipc/fs.ts", "TessivarFs")) +
    "\n" +
    readFileSync(new URL("./bridge_throughput.page.js", import.meta.url), "utf8");
  const reply = await session.executeAsync(pageScript, [file, size, rounds]);
  if (!reply.ok) throw new Error(`page: ${reply.error}`);
  if (!reply.value.every((run) => run.same)) throw new Error("the bytes read back differ from those written");
  if (statSync(file).size !== size) throw new Error("the file on disk has the wrong size");

  // The same amount natively, on the same disk, the file just as warm in the page cache.
  const nativeFile = join(session.dataDir, "bench-native.bin");
  const blocks = [`bs=1M`, `count=${sizeMiB}`, "status=none"];
  const nativeWrite = [];
  const nativeRead = [];
  const nativeDurableWrite = [];
  const nativeWholeRead = [];
  for (let round = 0; round < rounds; round++) {
    nativeWrite.push(timed("dd", ["if=/dev/zero", `of=${nativeFile}`, ...blocks]));
    nativeRead.push(timed("dd", [`if=${file}`, "of=/dev/null", ...blocks]));
    nativeDurableWrite.push(timed("dd", ["if=/dev/zero", `of=${nativeFile}`, "conv=fsync", ...blocks]));
    nativeWholeRead.push(
      timed("dd", [
        `if=${file}`,
        "of=/dev/null",
        `bs=${sizeMiB}M`,
        "count=1",
        "iflag=fullblock",
        "status=none",
      ]),
    );
  }
  rmSync(nativeFile, { force: true });

  const rows = [
    ["write", best(reply.value.map((run) => run.writeMs)), best(nativeWrite)],
    ["read", best(reply.value.map((run) => run.readMs)), best(nativeRead)],
  ];
  let met = true;
  console.log(`bridge throughput, ${sizeMiB} MiB, best of ${rounds}:`);
  for (const [what, bridgeMs, nativeMs] of rows) {
    const ratio = nativeMs / bridgeMs;
    met &&= ratio >= goal;
    console.log(
      `  ${what.padEnd(5)} bridge ${speed(bridgeMs).toFixed(0).padStart(6)} MiB/s (${bridgeMs.toFixed(0)} ms)` +
        `  native ${speed(nativeMs).toFixed(0).padStart(6)} MiB/s (${nativeMs.toFixed(0)} ms)` +
        `  ratio ${ratio.toFixed(2)}`,
    );
  }
  // A write through the bridge is on disk before it replaces the file; beside dd alone
  // (which leaves the bytes in the page cache) this shows what that flush costs natively.
  const durableMs = best(nativeDurableWrite);
  const writeMs = rows[0][1];
  console.log(
    `  (write, flushed to disk as the bridge does: dd conv=fsync ${speed(durableMs).toFixed(0)} MiB/s` +
      ` (${durableMs.toFixed(0)} ms), ratio ${(durableMs / writeMs).toFixed(2)})`,
  );
  // A read through the bridge lands in a fresh array of the file's size; dd with one block
  // of that size shows what taking that much fresh memory costs natively.
  const wholeMs = best(nativeWholeRead);
  console.log(
    `  (read, into one fresh buffer of the file's size as the bridge does: dd bs=${sizeMiB}M` +
      ` ${speed(wholeMs).toFixed(0)} MiB/s (${wholeMs.toFixed(0)} ms), ratio ${(wholeMs / rows[1][1]).toFixed(2)})`,
  );
  console.log(`goal: at least ${goal.toFixed(2)} of native speed each way: ${met ? "met" : "NOT met"}`);
  process.exitCode = met ? 0 : 1;
} finally {
  await session.close();
}
