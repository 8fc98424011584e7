// The road of a large pack through the real window, as a creator walks it:
// the home page's import dialog on the folder, then on its zip, the art page
// filled, Start Packaging to the result view. Measured in the same run beside
// the reference tools: the import (from choosing the source to the art page)
// against `cp -r` of the folder and `unzip` of the zip, the package road
// against `zip -r -6` of the staged content; the longest gap between animation
// frames in each step; the peak memory of the program and all its processes
// (web, network) during each import; the saved records' sizes after the import
// and after one changed field. Then a world of the same size (bench/make_world_tree.py),
// its folder and its ".mcworld", imported the same way: its frame gaps and memory.
// Memory is the growth of the program's processes over the idle program (the
// window already holds some hundreds of MiB before any import), as resident and
// as proportional set size. Each road is walked BENCH_RUNS times (default 3);
// every figure is the median of the rounds, with the smallest and largest.
// Exit status 1 when a goal is missed.
//
//   node bench/import_road.mjs [total MiB, default 300] [files, default 18000]
//   node bench/import_road.mjs --source <pack folder>   (a real pack instead of the generated one;
//                                                        its zip is made beside the generated ones)
//
// Needs a display: run it through scripts/with-display.sh (import_road.sh does).
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { writeArtPictures } from "../tests/e2e/fixtures.mjs";
import { repoRoot, roadAnswers, startSession } from "../tests/e2e/webdriver.mjs";
import { benchPack, benchWorld, timed } from "./bench_pack.mjs";

const PACK_SLOTS = ["keyArt", "partnerArt"];

const args = process.argv.slice(2);
const sourceAt = args.indexOf("--source");
const sourceFolder = sourceAt >= 0 ? args[sourceAt + 1] : undefined;
const [totalMiB = "300", files = "18000"] =
  sourceAt >= 0 ? [...args.slice(0, sourceAt), ...args.slice(sourceAt + 2)] : args;
const rounds = Number(process.env.BENCH_RUNS ?? 3);
const GOALS = {
  folderRatio: 2.5,
  zipRatio: 1.3,
  packageRatio: 1,
  gapMs: 100,
  growthMiB: 150,
  recordBytes: 1 << 20,
};
const MiB = 1 << 20;

/** The processes below `root` (the WebDriver server): the program and the processes it started. */
function descendants(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "latin1");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [...(children.get(root) ?? [])];
  while (queue.length > 0) {
    const pid = queue.shift();
    found.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return found;
}

/** Resident and proportional bytes of the processes below `root`, summed. */
function memoryBytes(root) {
  let resident = 0;
  let proportional = 0;
  for (const pid of descendants(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "latin1");
      resident += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) * 1024;
      proportional += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) * 1024;
    } catch {
      // gone meanwhile
    }
  }
  return { resident, proportional };
}

/** Samples the memory of the processes below `root` every 50 ms until `stop`; answers the peaks. */
function memoryWatch(root) {
  const peak = memoryBytes(root);
  const sample = () => {
    const now = memoryBytes(root);
    peak.resident = Math.max(peak.resident, now.resident);
    peak.proportional = Math.max(peak.proportional, now.proportional);
  };
  const timer = setInterval(sample, 50);
  return {
    stop: () => {
      clearInterval(timer);
      sample();
      return peak;
    },
  };
}

// Watches the animation frames of the page from its first call on; a step resets it.
const FRAME_WATCH = `
  window.__benchFrames ??= (() => {
    const watch = { longest: 0, last: performance.now() };
    const frame = (now) => {
      watch.longest = Math.max(watch.longest, now - watch.last);
      watch.last = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    return watch;
  })();`;

/**
 * Clicks `selector` in the page and waits there, 10 ms a look, until the
 * expression `until` holds: the milliseconds between, the longest frame gap
 * meanwhile, and what `until` answered.
 */
async function step(session, selector, until, limitMs = 900000) {
  const reply = await session.executeAsync(
    `${FRAME_WATCH}
     await new Promise((done) => requestAnimationFrame(done));
     const watch = window.__benchFrames;
     watch.longest = 0;
     watch.last = performance.now();
     const started = performance.now();
     document.querySelector(args[0]).click();
     for (;;) {
       const value = ${until};
       if (value) {
         const ms = performance.now() - started;
         await new Promise((done) => requestAnimationFrame(done));
         return { ms, gap: watch.longest, value };
       }
       if (performance.now() - started > args[1]) throw new Error("timed out waiting for " + ${JSON.stringify(until)});
       await new Promise((done) => setTimeout(done, 10));
     }`,
    [selector, limitMs],
  );
  if (!reply.ok) throw new Error(`page: ${reply.error}`);
  return reply.value;
}

const pathIs = (path) => `location.href.endsWith(${JSON.stringify(path)})`;
const shown = (selector) => `document.querySelector(${JSON.stringify(selector)})`;

/** The saved records of the one project of `session`: bytes of its `project.json` and of `session.json`. */
function recordSizes(session) {
  const size = (folder, name) => {
    if (!existsSync(folder)) return 0;
    const sizes = readdirSync(folder)
      .map((entry) => join(folder, entry, name))
      .filter((path) => existsSync(path))
      .map((path) => statSync(path).size);
    return Math.max(0, ...sizes);
  };
  return {
    project: size(join(session.dataDir, "Projects"), "project.json"),
    session: size(join(session.dataDir, "Sessions"), "session.json"),
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** The reference tool, three times into a fresh folder each: the median milliseconds. */
function reference(command, args, target) {
  const runs = [];
  for (let round = 0; round < 3; round++) {
    rmSync(target, { recursive: true, force: true });
    mkdirSync(target, { recursive: true });
    runs.push(timed(command, args(target)));
  }
  rmSync(target, { recursive: true, force: true });
  return median(runs);
}

/**
 * One import from the home page: `source` chosen through `button`, the row
 * of `item` awaited, imported; then, with `pack`, the art page filled and the
 * package road walked. The figures of each step.
 */
async function road(source, button, { pack, item = "texturePack" }) {
  const home = join(repoRoot, "build/bench", `road-${process.pid}`);
  rmSync(home, { recursive: true, force: true });
  mkdirSync(home, { recursive: true });
  const pictures = writeArtPictures(home, [40, 60, 140]);
  const zip = join(home, "downloads", "Big Pack.zip");
  const session = await startSession({
    home,
    dialogAnswers: roadAnswers(source, pictures, [zip], PACK_SLOTS, "packIcon"),
  });
  const figures = {};
  try {
    await session.command("POST", "/timeouts", { script: 1000000 });
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    await session.execute(FRAME_WATCH);
    await session.click("[data-testid=home-import]");
    await session.waitFor("[data-testid=import-dialog]");

    // The idle program, the dialog open: what the import's memory grows from.
    await new Promise((done) => setTimeout(done, 1000));
    figures.baseline = memoryBytes(session.driver.pid);
    const memory = memoryWatch(session.driver.pid);
    figures.analysis = await step(
      session,
      `[data-testid=${button}]`,
      `${shown(`[data-testid=import-item-${item}]`)} && !${shown("[data-testid=import-button]")}.disabled`,
    );
    figures.import = await step(session, "[data-testid=import-button]", pathIs("/project/art/"));
    figures.peak = memory.stop();
    await new Promise((done) => setTimeout(done, 1000));
    figures.afterImport = recordSizes(session);
    if (!pack) return figures;

    await session.fillArtPage(PACK_SLOTS, "packIcon");
    await session.click("[data-testid=wizard-next]");
    await session.waitFor("[data-testid=page-texture-pack][data-loaded=true]", 60000);
    // The one changed field; packaging saves the project and the session with it.
    await session.type("[data-testid=texture-name]", "Big Pack Again");
    await session.click("[data-testid=wizard-next]");
    await session.waitFor("[data-testid=package-start]", 30000);
    figures.package = await step(
      session,
      "[data-testid=package-start]",
      `(${shown("[data-testid=package-result]")} && "result") || (${shown("[data-testid=package-failure]")} && "failure")`,
    );
    if (figures.package.value !== "result" || !existsSync(zip)) throw new Error("the package road failed");
    await new Promise((done) => setTimeout(done, 1000));
    figures.afterChange = recordSizes(session);
    // The reference zips what the package road packaged: the project's staged content.
    const [project] = readdirSync(join(session.dataDir, "Projects"));
    const staged = join(session.dataDir, "Projects", project, "out");
    figures.zipReference = median(
      [0, 1, 2].map(() => {
        rmSync(join(home, "ref.zip"), { force: true });
        return timed("zip", ["-r", "-q", "-6", join(home, "ref.zip"), "."], { cwd: staged });
      }),
    );
    return figures;
  } finally {
    await session.close();
    rmSync(home, { recursive: true, force: true });
  }
}

/** A folder given by the caller and its zip (the folder inside it, as creators zip a pack), made once. */
function sourcePack(path) {
  const name = basename(resolve(path));
  const cache = join(repoRoot, "build/bench", `source-${name}`);
  const archive = join(cache, `${name}.zip`);
  if (!existsSync(archive)) {
    mkdirSync(cache, { recursive: true });
    timed("zip", ["-r", "-q", "-6", archive, name], { cwd: dirname(resolve(path)) });
  }
  return { folder: resolve(path), zip: archive };
}

/** Each road `rounds` times, one round of every road after another. */
async function walk(roads) {
  const runs = roads.map(() => []);
  for (let round = 0; round < rounds; round++) {
    for (const [index, [source, button, options]] of roads.entries())
      runs[index].push(await road(source, button, options));
  }
  return runs;
}

const { folder, zip } = sourceFolder ? sourcePack(sourceFolder) : benchPack(totalMiB, files);
const world = benchWorld(totalMiB);
const work = join(repoRoot, "build/bench/road-reference");
const [folderRuns, zipRuns, worldFolderRuns, worldZipRuns] = await walk([
  [folder, "open-folder-button", { pack: true }],
  [zip, "open-file-button", { pack: false }],
  [world.folder, "open-folder-button", { pack: false, item: "worldPack" }],
  [world.zip, "open-file-button", { pack: false, item: "worldPack" }],
]);
const cpMs = reference("cp", (target) => ["-r", folder, target], work);
const unzipMs = reference("unzip", (target) => ["-q", zip, "-d", target], work);

let met = true;
const line = (label, figure, goal, ok) => {
  met &&= ok;
  console.log(`  ${label.padEnd(42)} ${figure.padEnd(44)} goal ${goal}${ok ? "" : "  NOT MET"}`);
};
/** The median of a figure over the rounds, and the smallest and largest, in `unit`. */
const over = (runs, pick) => {
  const values = runs.map(pick);
  return { median: median(values), min: Math.min(...values), max: Math.max(...values) };
};
const range = (figure, format) => `${format(figure.median)} (${format(figure.min)}–${format(figure.max)})`;
const ms = (value) => `${value.toFixed(0)} ms`;
const mib = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

/** The longest frame gaps of an import's two steps, and its memory growth over the idle program. */
function gapAndMemoryLines(what, runs) {
  for (const phase of ["analysis", "import"]) {
    const gap = over(runs, (run) => run[phase].gap);
    line(
      `${what} ${phase} longest frame gap`,
      range(gap, ms),
      `≤ ${GOALS.gapMs} ms`,
      gap.median <= GOALS.gapMs,
    );
  }
  const growth = over(runs, (run) => run.peak.resident - run.baseline.resident);
  const pssGrowth = over(runs, (run) => run.peak.proportional - run.baseline.proportional);
  const idle = over(runs, (run) => run.baseline.resident);
  line(
    `${what} import memory growth (RSS)`,
    `${range(growth, mib)} over ${mib(idle.median)} idle`,
    `≤ ${GOALS.growthMiB} MiB`,
    growth.median <= GOALS.growthMiB * MiB,
  );
  line(`${what} import memory growth (PSS)`, range(pssGrowth, mib), "(beside RSS)", true);
}

console.log(
  `import and package road, ${sourceFolder ? resolve(sourceFolder) : `${files} files, ${totalMiB} MiB`}` +
    ` (the import from choosing the source to the art page), median of ${rounds} rounds (min–max):`,
);
for (const [what, runs, ref, name, goal] of [
  ["folder", folderRuns, cpMs, "cp -r", GOALS.folderRatio],
  ["zip", zipRuns, unzipMs, "unzip", GOALS.zipRatio],
]) {
  const analysis = over(runs, (run) => run.analysis.ms);
  const total = over(runs, (run) => run.analysis.ms + run.import.ms);
  const ratio = over(runs, (run) => (run.analysis.ms + run.import.ms) / ref);
  line(`${what} analysis`, range(analysis, ms), "≤ 1500 ms", analysis.median <= 1500);
  line(
    `${what} import`,
    `${range(ratio, (value) => `${value.toFixed(2)}x`)}: ${ms(total.median)} vs ${name} ${ms(ref)}`,
    `≤ ${goal}x`,
    ratio.median <= goal,
  );
  gapAndMemoryLines(what, runs);
  for (const record of ["project", "session"]) {
    const bytes = over(runs, (run) => run.afterImport[record]);
    line(`${what} ${record}.json after import`, kib(bytes.max), "< 1 MiB", bytes.max < GOALS.recordBytes);
  }
}
const packageRatio = over(folderRuns, (run) => run.package.ms / run.zipReference);
line(
  "package road",
  `${range(packageRatio, (value) => `${value.toFixed(2)}x`)} of zip -r -6 (${ms(median(folderRuns.map((run) => run.zipReference)))})`,
  "< 1x",
  packageRatio.median < GOALS.packageRatio,
);
const packageGap = over(folderRuns, (run) => run.package.gap);
line(
  "package longest frame gap",
  range(packageGap, ms),
  `≤ ${GOALS.gapMs} ms`,
  packageGap.median <= GOALS.gapMs,
);
for (const record of ["project", "session"]) {
  const bytes = over(folderRuns, (run) => run.afterChange[record]);
  line(`${record}.json after a changed field`, kib(bytes.max), "< 1 MiB", bytes.max < GOALS.recordBytes);
}
console.log(`a world of ${totalMiB} MiB (db/ files of a few MB, two packs attached):`);
for (const [what, runs] of [
  ["world folder", worldFolderRuns],
  ["world .mcworld", worldZipRuns],
]) {
  line(
    `${what} analysis`,
    range(
      over(runs, (run) => run.analysis.ms),
      ms,
    ),
    "(no goal)",
    true,
  );
  line(
    `${what} import`,
    range(
      over(runs, (run) => run.import.ms),
      ms,
    ),
    "(no goal)",
    true,
  );
  gapAndMemoryLines(what, runs);
}
console.log(`goals: ${met ? "met" : "NOT met"}`);
process.exitCode = met ? 0 : 1;
