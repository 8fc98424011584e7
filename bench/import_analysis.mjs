// The import dialog's analysis of a large pack, as a folder and as a zip, in
// the real program under WebDriver: the analysis the dialog runs, timed in the
// page, with the longest gap between animation frames meanwhile. Printed beside
// listing the same folder (find) and archive (unzip -l) natively in the same run,
// as the median of BENCH_RUNS rounds (3) with the smallest and largest.
// Goals: at most 1.5 s for each up to 18,000 files, and no frame gap above
// 100 ms whatever the number of files. Exit status 1 when a goal is missed.
//
//   node bench/import_analysis.mjs [total MiB, default 300] [files, default 18000]
//
// Needs a display: run it through scripts/with-display.sh.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { build } from "vite";
import { repoRoot, startSession } from "../tests/e2e/webdriver.mjs";
import { benchPack, timed as run } from "./bench_pack.mjs";

const totalMiB = process.argv[2] ?? "300";
const files = process.argv[3] ?? "18000";
const rounds = Number(process.env.BENCH_RUNS ?? 3);
// The time goal is set for a pack of the game's size; the frame-gap goal holds at any size.
const goalMs = Number(files) <= 18000 ? 1500 : Infinity;
const goalGapMs = 100;

async function pageBundle() {
  const result = await build({
    configFile: false,
    logLevel: "silent",
    resolve: { alias: { "@": join(repoRoot, "ui") } },
    build: {
      write: false,
      minify: false,
      lib: {
        entry: join(repoRoot, "bench/import_analysis.page.ts"),
        name: "TessivarBench",
        formats: ["iife"],
      },
    },
  });
  return (Array.isArray(result) ? result[0] : result).output.find((chunk) => chunk.type === "chunk").code;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const spread = (values) =>
  `${median(values).toFixed(0)} ms [${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)}]`;
const session = await startSession();
try {
  await session.command("POST", "/timeouts", { script: 600000 });
  // Made once under build/bench, then copied into the application data folder,
  // which the fs scope lets the page reach.
  const pack = benchPack(totalMiB, files);
  const work = join(session.dataDir, "bench-analysis");
  mkdirSync(work, { recursive: true });
  run("cp", ["-r", pack.folder, pack.zip, work]);
  const folder = join(work, "BigPack");
  const zip = join(work, "BigPack.zip");

  const script = (await pageBundle()) + "\nreturn await TessivarBench.analyse(args[0], args[1]);";
  const rows = [];
  for (const [what, path, isFolder, reference, referenceArgs] of [
    ["folder", folder, true, "find", [folder, "-printf", ""]],
    ["zip", zip, false, "unzip", ["-l", zip]],
  ]) {
    const runs = [];
    const native = [];
    for (let round = 0; round < rounds; round++) {
      const reply = await session.executeAsync(script, [path, isFolder]);
      if (!reply.ok) throw new Error(`page: ${reply.error}`);
      if (!reply.value.texturePack) throw new Error(`the ${what} was not analysed as a texture pack`);
      runs.push(reply.value);
      native.push(run(reference, referenceArgs));
    }
    rows.push({ what, runs, native, reference, entries: runs[0].entries });
  }

  let met = true;
  console.log(`import analysis, ${files} files, ${totalMiB} MiB, median of ${rounds} [smallest–largest]:`);
  for (const { what, runs, native, reference, entries } of rows) {
    const times = runs.map((r) => r.ms);
    const gaps = runs.map((r) => r.longestFrameGapMs);
    const listingGaps = runs.map((r) => r.listingFrameGapMs);
    met &&= median(times) <= goalMs && median(gaps) <= goalGapMs;
    const timeGoal = Number.isFinite(goalMs) ? ` (goal ≤ ${goalMs} ms)` : "";
    console.log(
      `  ${what.padEnd(6)} ${entries} entries: ${spread(times)}${timeGoal},` +
        ` longest frame gap ${spread(gaps)} (goal ≤ ${goalGapMs} ms; by run ${gaps.map((g) => g.toFixed(0)).join(", ")};` +
        ` while listing ${spread(listingGaps)});` +
        ` ${reference} ${spread(native)}, ratio ${(median(times) / median(native)).toFixed(1)}`,
    );
  }
  console.log(`goals: ${met ? "met" : "NOT met"}`);
  process.exitCode = met ? 0 : 1;
} finally {
  await session.close();
}
