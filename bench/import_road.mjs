// The road of a large pack through the real window, as a creator walks it:
// the home page's import dialog on the folder, then on its zip, the art page
// filled, Start Packaging to the result view. Measured in the same run beside
// the reference tools: the import (from choosing the source to the art page)
// against `cp -r` of the folder and `unzip` of the zip, the package road
// against `zip -r -6` of the staged content; the longest gap between animation
// frames in each step; the peak memory of the program and all its processes
// (web, network) during each import; the saved records' sizes after the import
// and after one changed field. Then a world of the same size (bench/make_world_tree.py),
// its folder and its ".mcworld", imported the same way: its frame gaps and peak memory.
// Exit status 1 when a goal is missed.
//
//   node bench/import_road.mjs [total MiB, default 300] [files, default 18000]
//
// Needs a display: run it through scripts/with-display.sh (import_road.sh does).
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import { writeArtPictures } from "../tests/e2e/fixtures.mjs";
import { repoRoot, roadAnswers, startSession } from "../tests/e2e/webdriver.mjs";
import { benchPack, benchWorld, timed } from "./bench_pack.mjs";

const PACK_SLOTS = ["keyArt", "partnerArt"];

const totalMiB = process.argv[2] ?? "300";
const files = process.argv[3] ?? "18000";
const GOALS = { folderRatio: 3, zipRatio: 1.5, packageRatio: 1, gapMs: 200, recordBytes: 1 << 20 };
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

/** Resident bytes of the processes below `root`, summed. */
function residentBytes(root) {
  let total = 0;
  for (const pid of descendants(root)) {
    try {
      total += Number(readFileSync(`/proc/${pid}/statm`, "latin1").split(" ")[1]) * 4096;
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

/** Samples the resident memory of the processes below `root` every 20 ms until `stop`; answers the peak. */
function memoryWatch(root) {
  let peak = residentBytes(root);
  const timer = setInterval(() => {
    peak = Math.max(peak, residentBytes(root));
  }, 20);
  return {
    stop: () => {
      clearInterval(timer);
      return Math.max(peak, residentBytes(root));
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

const inputBytes = (path) =>
  Number(spawnSync("du", ["-sb", path], { encoding: "utf8" }).stdout.split("\t")[0]);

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

    const memory = memoryWatch(session.driver.pid);
    figures.baseline = residentBytes(session.driver.pid);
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

const { folder, zip } = benchPack(totalMiB, files);
const work = join(repoRoot, "build/bench/road-reference");
const folderRun = await road(folder, "open-folder-button", { pack: true });
const zipRun = await road(zip, "open-file-button", { pack: false });
const world = benchWorld(totalMiB);
const worldFolderRun = await road(world.folder, "open-folder-button", { pack: false, item: "worldPack" });
const worldZipRun = await road(world.zip, "open-file-button", { pack: false, item: "worldPack" });
const cpMs = reference("cp", (target) => ["-r", folder, target], work);
const unzipMs = reference("unzip", (target) => ["-q", zip, "-d", target], work);

let met = true;
const line = (label, figure, goal, ok) => {
  met &&= ok;
  console.log(`  ${label.padEnd(34)} ${figure.padEnd(36)} goal ${goal}${ok ? "" : "  NOT MET"}`);
};
const ms = (value) => `${value.toFixed(0)} ms`;
const ratio = (value, ref, name) => `${ms(value)} vs ${name} ${ms(ref)}: ${(value / ref).toFixed(2)}x`;
const mib = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

/** The longest frame gaps of an import's two steps, and its peak memory against twice `input` plus 300 MB. */
function gapAndMemoryLines(what, run, input) {
  for (const phase of ["analysis", "import"]) {
    line(
      `${what} ${phase} longest frame gap`,
      ms(run[phase].gap),
      `≤ ${GOALS.gapMs} ms`,
      run[phase].gap <= GOALS.gapMs,
    );
  }
  const limit = 2 * input + 300 * MiB;
  line(
    `${what} import peak memory`,
    `${mib(run.peak)} (${mib(run.baseline)} before)`,
    `≤ ${mib(limit)} (2x ${mib(input)} + 300 MiB)`,
    run.peak <= limit,
  );
}

console.log(
  `import and package road, ${files} files, ${totalMiB} MiB (the import from choosing the source to the art page):`,
);
for (const [what, run, ref, name, goal] of [
  ["folder", folderRun, cpMs, "cp -r", GOALS.folderRatio],
  ["zip", zipRun, unzipMs, "unzip", GOALS.zipRatio],
]) {
  const total = run.analysis.ms + run.import.ms;
  line(`${what} analysis`, ms(run.analysis.ms), "≤ 1500 ms", run.analysis.ms <= 1500);
  line(`${what} import`, ratio(total, ref, name), `≤ ${goal}x`, total / ref <= goal);
  gapAndMemoryLines(what, run, inputBytes(what === "folder" ? folder : zip));
  for (const [record, bytes] of Object.entries(run.afterImport)) {
    line(`${what} ${record}.json after import`, kib(bytes), "< 1 MiB", bytes < GOALS.recordBytes);
  }
}
line(
  "package road",
  ratio(folderRun.package.ms, folderRun.zipReference, "zip -r -6"),
  "< 1x",
  folderRun.package.ms < folderRun.zipReference,
);
line(
  "package longest frame gap",
  ms(folderRun.package.gap),
  `≤ ${GOALS.gapMs} ms`,
  folderRun.package.gap <= GOALS.gapMs,
);
for (const [record, bytes] of Object.entries(folderRun.afterChange)) {
  line(`${record}.json after a changed field`, kib(bytes), "< 1 MiB", bytes < GOALS.recordBytes);
}
console.log(`a world of ${totalMiB} MiB (db/ files of a few MB, two packs attached):`);
for (const [what, run, input] of [
  ["world folder", worldFolderRun, inputBytes(world.folder)],
  ["world .mcworld", worldZipRun, inputBytes(world.zip)],
]) {
  line(`${what} analysis`, ms(run.analysis.ms), "(no goal)", true);
  line(`${what} import`, ms(run.import.ms), "(no goal)", true);
  gapAndMemoryLines(what, run, input);
}
console.log(`goals: ${met ? "met" : "NOT met"}`);
process.exitCode = met ? 0 : 1;
