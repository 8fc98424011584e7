// Bridge throughput: a 256 MB file written from the page to the disk and read
// back into the page through the fs wrappers (ui/ipc/fs.ts, bundled for the
// page), in the real program under WebDriver, against writing and reading the
// same amount natively (dd) in the same run.
// Prints both speeds and their ratio; the goal is at least a third of native
// speed each way. Exit status 1 when the goal is missed.
//
//   node bench/bridge_throughput.mjs [size in MiB, default 256]
//   TESSIVAR_BINARY=build/fs-release/tessivar node bench/bridge_throughput.mjs
//
// Needs a display: run it through scripts/with-display.sh.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Session, WebDriverError, programPath } from "../tests/e2e/webdriver.mjs";
import { bundleForPage } from "../tests/e2e/pageBundle.mjs";

const sizeMiB = Number(process.argv[2] ?? 256);
const size = sizeMiB * 1024 * 1024;
const rounds = 3;
const goal = 1 / 3;
const binary = process.env.TESSIVAR_BINARY ? resolve(process.env.TESSIVAR_BINARY) : programPath;

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// The harness's session start, with the program's path as a choice.
async function startSession() {
  const home = mkdtempSync(join(tmpdir(), "tessivar-bench-"));
  for (const folder of ["data", "state", "downloads"]) mkdirSync(join(home, folder), { recursive: true });
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_STATE_HOME: join(home, "state"),
      XDG_DOWNLOAD_DIR: join(home, "downloads"),
      GTK_A11Y: "none",
    },
    stdio: ["ignore", "ignore", "inherit"],
  });
  const base = `http://127.0.0.1:${port}`;
  for (const deadline = Date.now() + 15000; ; await sleep(100)) {
    const ok = await fetch(`${base}/status`).then(
      (r) => r.ok,
      () => false,
    );
    if (ok) break;
    if (Date.now() > deadline) {
      driver.kill("SIGTERM");
      throw new WebDriverError("WebKitWebDriver did not start");
    }
  }
  const response = await fetch(`${base}/session`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
    }),
    signal: AbortSignal.timeout(60000),
  });
  const json = await response.json();
  if (!response.ok) {
    driver.kill("SIGTERM");
    throw new WebDriverError(`session: ${JSON.stringify(json.value)}`);
  }
  return new Session(base, json.value.sessionId, driver, home);
}

function timed(command, args) {
  const started = process.hrtime.bigint();
  const result = spawnSync(command, args, { stdio: ["ignore", "ignore", "inherit"] });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")} failed`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const best = (values) => Math.min(...values);
const speed = (ms) => size / (1024 * 1024) / (ms / 1000);

const session = await startSession();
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
  for (let round = 0; round < rounds; round++) {
    nativeWrite.push(timed("dd", ["if=/dev/zero", `of=${nativeFile}`, ...blocks]));
    nativeRead.push(timed("dd", [`if=${file}`, "of=/dev/null", ...blocks]));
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
  console.log(`goal: at least ${goal.toFixed(2)} of native speed each way: ${met ? "met" : "NOT met"}`);
  process.exitCode = met ? 0 : 1;
} finally {
  await session.close();
}
