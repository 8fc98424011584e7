// The real executable's start-up when something outside it is broken: each
// fatal stop ends the process with code 101 and one line on standard error.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { programEnvironment, programPath } from "./webdriver.mjs";

/**
 * Starts the program on fresh folders, after `prepare(home)` broke what the
 * case needs, and answers its exit code and standard error. A program that
 * does not stop on its own is ended and fails the case.
 */
async function startBroken({ prepare = () => {}, env = {} }) {
  const home = mkdtempSync(join(tmpdir(), "tessivar-start-"));
  try {
    const environment = programEnvironment(home, env);
    prepare(home);
    const child = spawn(programPath, [], { env: environment, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.setEncoding("utf8").on("data", (text) => (stderr += text));
    // Only a program that hangs instead of stopping ever meets this limit.
    const hung = setTimeout(() => child.kill("SIGKILL"), 120000);
    // "close" comes once standard error is read to its end.
    const [code, signal] = await new Promise((done) => child.once("close", (...end) => done(end)));
    clearTimeout(hung);
    return { code, signal, stderr };
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

/** Something other than a folder where the program keeps its files. */
function fileInPlaceOf(...parts) {
  return (home) => writeFileSync(join(home, ...parts), "not a folder");
}

const cases = [
  {
    name: "no display",
    env: { DISPLAY: "", WAYLAND_DISPLAY: "" },
    line: /^Failed to run the application: no display could be opened$/,
  },
  {
    name: "a log folder that cannot be made",
    prepare: fileInPlaceOf("state", "TessivarByOrlenmoor"),
    line: /^Failed to run the application: log: cannot create the log folder .*\/state\/TessivarByOrlenmoor: /,
  },
  {
    name: "an application data folder that cannot be used",
    prepare: fileInPlaceOf("data", "TessivarByOrlenmoor"),
    line: /^Failed to setup app: error encountered during setup hook: the application data folder .*\/data\/TessivarByOrlenmoor cannot be used: /,
  },
];

export const tests = cases.map(({ name, prepare, env, line }) => ({
  name: `start-up with ${name} stops with code 101 and one line`,
  run: async () => {
    const ended = await startBroken({ prepare, env });
    assert.equal(ended.signal, null, `ended by ${ended.signal}; standard error: ${ended.stderr}`);
    assert.equal(ended.code, 101, `standard error: ${ended.stderr}`);
    const lines = ended.stderr.split("\n");
    assert.equal(lines.pop(), "", `no line end at the end: ${JSON.stringify(ended.stderr)}`);
    assert.equal(lines.length, 1, `standard error: ${JSON.stringify(ended.stderr)}`);
    assert.match(lines[0], line);
  },
}));
