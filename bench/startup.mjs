// Start-up time: the release program started as a user starts it (its own
// D-Bus session, a display), timed from the moment it is launched to its
// window's first frame and to the first painted home page, beside the same
// program started with an empty page (--empty-page), in the same run.
//
// Both moments come from the program's log: the window reports its first frame
// and the page reports its first paint, each with the wall-clock time, which
// this script compares with the time it launched the program.
//
// Each round starts twice from an empty home folder: once for a first start (no
// settings, no caches yet) and a second start (settings stored), once for the
// empty page started the same two ways, so that each start is compared with the
// empty page in the same state. Every round is run on all cores and again on
// two (taskset -c with STARTUP_TWO_CORES, default 0,1; on a shared machine run
// the whole bench under taskset and name two cores of that set).
//
//   node bench/startup.mjs [rounds, default 5]
//   TESSIVAR_BINARY=path/to/tessivar node bench/startup.mjs
//   taskset -c 2-7 env STARTUP_TWO_CORES=4,5 node bench/startup.mjs
//
// Without DISPLAY a private Xvfb server is started. Prints the median and the
// range of each figure, the page's own start-up moments, and the ratios; exit
// status 1 when a goal is missed: home page painted within 1 s on all cores,
// within 1.5x of the empty page on two.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

const root = resolve(new URL("..", import.meta.url).pathname);
const binary = resolve(process.env.TESSIVAR_BINARY ?? join(root, "build", "tessivar"));
const rounds = Number(process.argv[2] ?? 5);
const runTimeoutMs = 60_000;
const paintGoalMs = 1000;
const twoCoreRatioGoal = 1.5;
const twoCores = process.env.STARTUP_TWO_CORES || "0,1";

const WINDOW_LINE = /Window shown (\{.*\})/;
const PAINT_LINE = /\[firstPaint\] → (Home|Empty) page painted (\{.*\})/;

const TICKS_PER_SECOND = 100;

/**
 * Processor time (user + system, ms) used so far by each program of a process
 * group, by name: on a busy machine this says where the work goes when the
 * clock cannot.
 */
function processorTime(group) {
  const byName = {};
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(fields[2]) !== group) continue;
    const ms = ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
    byName[name] = (byName[name] ?? 0) + ms;
  }
  return byName;
}

/** Starts a private X server and gives its display name. */
async function startXvfb() {
  const server = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const number = await new Promise((accept, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) accept(text.trim());
    });
    server.on("exit", () => reject(new Error("Xvfb did not start")));
  });
  return { display: `:${number}`, stop: () => server.kill() };
}

/**
 * Launches the program once and waits for both moments; gives them in ms after
 * the launch, with the page's marked moments.
 */
function startOnce({ display, home, emptyPage, pinned }) {
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_STATE_HOME: join(home, "state"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
  };
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const program = [binary, ...(emptyPage ? ["--empty-page"] : [])];
  const command = ["dbus-run-session", "--", ...(pinned ? ["taskset", "-c", twoCores] : []), ...program];

  return new Promise((accept, reject) => {
    const launched = Date.now();
    const child = spawn(command[0], command.slice(1), {
      env,
      detached: true,
      stdio: ["ignore", "pipe", "pipe"],
    });
    const result = { windowMs: NaN, paintMs: NaN, marks: {}, processor: {} };
    let settled = false;
    const stop = (error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      result.processor = processorTime(child.pid);
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        // Already gone.
      }
      child.once("exit", () => (error ? reject(error) : accept(result)));
    };
    const timer = setTimeout(() => stop(new Error(`no first paint within ${runTimeoutMs} ms`)), runTimeoutMs);
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr = (stderr + chunk).slice(-4000)));
    child.on("exit", (code) => {
      if (!settled) {
        settled = true;
        clearTimeout(timer);
        reject(new Error(`the program ended (${code}) before its first paint:\n${stderr}`));
      }
    });
    createInterface({ input: child.stdout }).on("line", (line) => {
      const shown = WINDOW_LINE.exec(line);
      if (shown) result.windowMs = JSON.parse(shown[1]).at - launched;
      const painted = PAINT_LINE.exec(line);
      if (painted) {
        const report = JSON.parse(painted[2]);
        result.paintMs = report.at - launched;
        // The page's moments are counted from its own start; put them on the launch's clock.
        const pageStart = report.at - report.sinceStart - launched;
        for (const [name, ms] of Object.entries(report.marks)) result.marks[name] = pageStart + ms;
        result.marks.pageStart = pageStart;
      }
      if (!Number.isNaN(result.windowMs) && !Number.isNaN(result.paintMs)) stop();
    });
  });
}

/** Mount points at or below `folder`, deepest first (the document portal mounts one in the cache folder). */
function mountsBelow(folder) {
  const unescape = (field) =>
    field.replace(/\\(\d{3})/g, (_, octal) => String.fromCharCode(parseInt(octal, 8)));
  return readFileSync("/proc/self/mounts", "utf8")
    .split("\n")
    .map((line) => unescape(line.split(" ")[1] ?? ""))
    .filter((point) => point === folder || point.startsWith(`${folder}/`))
    .sort((a, b) => b.length - a.length);
}

/**
 * Removes a run's home folder. The session's document portal can outlive the
 * program by a moment and keep its mount inside the folder, which a plain
 * recursive removal meets as EISDIR or EBUSY: detach what is mounted there
 * first, then remove, trying again for a few seconds.
 */
function removeHome(home) {
  for (let attempt = 0; ; attempt++) {
    for (const point of mountsBelow(home)) {
      spawnSync("umount", ["-l", point], { stdio: "ignore" });
    }
    try {
      rmSync(home, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt >= 50) throw error;
      spawnSync("sleep", ["0.1"]);
    }
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const figure = (values) =>
  `${median(values).toFixed(0).padStart(5)} ms (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;

async function measure(display, pinned) {
  const runs = { first: [], second: [], emptyFirst: [], emptySecond: [] };
  const twice = async (emptyPage, first, second) => {
    const home = mkdtempSync(join(tmpdir(), "tessivar-startup-"));
    try {
      first.push(await startOnce({ display, home, pinned, emptyPage }));
      second.push(await startOnce({ display, home, pinned, emptyPage }));
    } finally {
      removeHome(home);
    }
  };
  for (let round = 0; round < rounds; round++) {
    await twice(false, runs.first, runs.second);
    await twice(true, runs.emptyFirst, runs.emptySecond);
  }
  return runs;
}

function print(label, runs) {
  console.log(`${label}:`);
  const rows = [
    ["first start (no settings)", runs.first],
    ["  empty page, first start", runs.emptyFirst],
    ["second start (settings)", runs.second],
    ["  empty page, second start", runs.emptySecond],
  ];
  for (const [name, list] of rows) {
    console.log(
      `  ${name.padEnd(26)} window ${figure(list.map((run) => run.windowMs))}` +
        `   painted ${figure(list.map((run) => run.paintMs))}`,
    );
  }
  const names = Object.keys(runs.second[0].marks).sort(
    (a, b) => runs.second[0].marks[a] - runs.second[0].marks[b],
  );
  if (names.length > 0) {
    // A moment that came after the paint in a run is missing from that run's report.
    const moments = names.map((name) => {
      const seen = runs.second.map((run) => run.marks[name]).filter((ms) => ms !== undefined);
      const late = runs.second.length - seen.length;
      return `${name} ${seen.length > 0 ? median(seen).toFixed(0) : "-"}${late > 0 ? ` (after the paint in ${late})` : ""}`;
    });
    console.log(`  second start, page moments after launch (median ms): ${moments.join(", ")}`);
  }
  for (const [name, list] of [
    ["second start", runs.second],
    ["empty page, second start", runs.emptySecond],
  ]) {
    const programs = [...new Set(list.flatMap((run) => Object.keys(run.processor)))].sort();
    const used = programs.map(
      (program) => `${program} ${median(list.map((run) => run.processor[program] ?? 0)).toFixed(0)}`,
    );
    console.log(`  ${name}, processor time to the first paint (median ms): ${used.join(", ")}`);
  }
  const painted = (list) => median(list.map((run) => run.paintMs));
  const ratios = {
    first: painted(runs.first) / painted(runs.emptyFirst),
    second: painted(runs.second) / painted(runs.emptySecond),
  };
  console.log(
    `  painted, against the empty page: first start ${ratios.first.toFixed(2)}x, second start ${ratios.second.toFixed(2)}x`,
  );
  return ratios;
}

const version = readFileSync(join(root, "package.json"), "utf8").match(/"version":\s*"([^"]+)"/)?.[1] ?? "?";
console.log(`start-up of ${binary} (${version}), ${rounds} rounds, median (range):`);
const xvfb = process.env.DISPLAY ? null : await startXvfb();
const display = process.env.DISPLAY ?? xvfb.display;
try {
  const all = await measure(display, false);
  const two = await measure(display, true);
  print(`all cores (${availableParallelism()} allowed)`, all);
  const twoRatios = print(`two cores (taskset -c ${twoCores})`, two);

  const slowest = Math.max(
    median(all.first.map((run) => run.paintMs)),
    median(all.second.map((run) => run.paintMs)),
  );
  const paintMet = slowest <= paintGoalMs;
  const ratioMet = Math.max(twoRatios.first, twoRatios.second) <= twoCoreRatioGoal;
  console.log(
    `goal: home page painted within ${paintGoalMs} ms on all cores: ${paintMet ? "met" : "NOT met"}`,
  );
  console.log(
    `goal: within ${twoCoreRatioGoal}x of the empty page on two cores: ${ratioMet ? "met" : "NOT met"}`,
  );
  process.exitCode = paintMet && ratioMet ? 0 : 1;
} finally {
  xvfb?.stop();
}
