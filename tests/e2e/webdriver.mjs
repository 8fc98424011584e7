// A small W3C WebDriver client for Debian's WebKitWebDriver, driving the real
// program. Each session gets its own driver process and its own XDG folders.
import { execFile, spawn } from "node:child_process";
import {
  existsSync,
  mkdtempSync,
  rmSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";

/**
 * Every limit below is stretched by this factor: a limit only ends a wait that
 * would otherwise never end, and two busy cores run the program many times
 * slower than a quiet machine, so waiting longer costs only failing tests.
 */
const patience = 4;

export const repoRoot = resolve(import.meta.dirname, "../..");
export const programPath = join(repoRoot, "build/tessivar");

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

export class WebDriverError extends Error {
  name = "WebDriverError";
}

/** The key of an element reference in the driver's JSON. */
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** The driver's errors of a click that never reached the page. */
const UNDELIVERED = [
  "no such element",
  "stale element reference",
  "element not interactable",
  "element click intercepted",
];

const ART_SLOTS = ["keyArt", "partnerArt"];

// The art page's last picker: a world's panorama, or a pack's icon.
const LAST_PICKERS = {
  panorama: ["[data-testid=panorama-button]", "[data-testid=panorama-strip] img"],
  packIcon: ["[data-testid=art-slot-packIcon-button]", "[data-testid=art-slot-packIcon] img"],
};

/**
 * The open-dialog answers `fillArtPage(slots, last)` uses, in its order: one
 * picture per slot, then the screenshots and the last picker's picture.
 */
export function artPageAnswers(pictures, slots = ART_SLOTS, last = "panorama") {
  return [
    ...slots.map((slot) => ({ dialog: "open", answer: [pictures[slot]] })),
    { dialog: "open", answer: pictures.shots },
    { dialog: "open", answer: [pictures[last]] },
  ];
}

/**
 * The dialog answers of a whole road: the source the import opens, the art
 * page's pictures, then one save answer per packaging run.
 */
export function roadAnswers(source, pictures, zips, slots = ART_SLOTS, last = "panorama") {
  return [
    { dialog: "open", answer: source },
    ...artPageAnswers(pictures, slots, last),
    ...zips.map((zip) => ({ dialog: "save", answer: zip })),
  ];
}

export class Session {
  constructor(base, id, driver, home) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.home = home;
  }

  get dataDir() {
    return join(this.home, "data", "TessivarByOrlenmoor");
  }

  get stateDir() {
    return join(this.home, "state", "TessivarByOrlenmoor");
  }

  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new WebDriverError(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  title() {
    return this.command("GET", "/title");
  }

  url() {
    return this.command("GET", "/url");
  }

  navigate(url) {
    return this.command("POST", "/url", { url });
  }

  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  /** Runs an async function body in the page; its resolved value comes back. */
  executeAsync(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`;
    return this.command("POST", "/execute/async", { script, args });
  }

  /** Calls a native command through the page's bridge object. */
  invoke(command, args = {}) {
    return this.executeAsync("return await window.__TESSIVAR_SHELL__.invoke(args[0], args[1]);", [
      command,
      args,
    ]);
  }

  async find(selector) {
    const value = await this.command("POST", "/element", { using: "css selector", value: selector });
    return Object.values(value)[0];
  }

  async waitFor(selector, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs * patience;
    for (;;) {
      try {
        return await this.find(selector);
      } catch (error) {
        if (Date.now() > deadline) throw error;
        await sleep(100);
      }
    }
  }

  /**
   * What keeps `element` from taking a click now, or null: gone from the page,
   * not shown, disabled, or still moving (its box differs between two frames,
   * as the wizard's arrows while the page beside them changes).
   */
  async unusable(element) {
    const answer = await this.executeAsync(
      `const element = args[0];
       const box = () => JSON.stringify(element.getBoundingClientRect());
       const before = box();
       await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
       if (!element.isConnected) return "gone from the page";
       const { width, height } = element.getBoundingClientRect();
       if (width === 0 || height === 0 || element.checkVisibility?.({ checkOpacity: true, checkVisibilityCSS: true }) === false)
         return "not shown";
       if (element.matches(":disabled") || element.closest("[aria-disabled=true], [inert]")) return "disabled";
       return box() === before ? null : "moving";`,
      [{ [ELEMENT]: element }],
    );
    return answer.ok ? answer.value : answer.error;
  }

  /**
   * Clicks the element `selector` names once it is there and usable, as a
   * person would: shown, enabled and still. Until the deadline, a click the
   * driver did not deliver (the element replaced, not interactable, or under an
   * overlay on its way out) is tried again on the element found anew.
   */
  async click(selector, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs * patience;
    for (;;) {
      let why;
      try {
        const element = await this.find(selector);
        why = await this.unusable(element);
        if (why === null) {
          await this.command("POST", `/element/${element}/click`, {});
          return;
        }
      } catch (error) {
        // WebKitWebDriver on GTK 4 answers "unsupported operation" for pointer
        // input in some set-ups; a DOM click then stands in for it.
        if (String(error).includes("unsupported operation")) {
          await this.execute("document.querySelector(arguments[0]).click();", [selector]);
          return;
        }
        if (!UNDELIVERED.some((text) => String(error).includes(text))) throw error;
        why = error.message;
      }
      if (Date.now() > deadline) throw new WebDriverError(`${selector} took no click: ${why}`);
      await sleep(100);
    }
  }

  /** File > Save File, chosen from the window's menu bar. */
  async saveFromMenu() {
    await this.click("[data-testid=menu-file]");
    await this.click("[data-testid=menu-item-save]");
  }

  /** Clicks the wizard's `arrow` ("next" or "prev") and waits for the page it leads to, drawn. */
  async step(arrow) {
    const from = await this.url();
    await this.click(`[data-testid=wizard-${arrow}]`);
    const to = await waitUntil(
      async () => {
        const url = await this.url();
        return url !== from && url;
      },
      { what: `the page after ${from} (${arrow})` },
    );
    // The address changes before the page is drawn; each project page is marked by its path's last step.
    const page = /^\/project\/([^/]+)\/?$/.exec(new URL(to).pathname)?.[1];
    if (page) await this.waitFor(`[data-testid=page-${page}]`);
  }

  /** Waits until the page's address ends with `path`. */
  async waitForPath(path, what = path) {
    await waitUntil(async () => (await this.url()).endsWith(path), { what });
  }

  /** On the home page: chooses the tile of a pack type and starts its wizard on the art page. */
  async startProject(type) {
    await this.click(`[data-testid=tile-${type}]`);
    await waitUntil(
      async () =>
        (await this.execute(
          `return document.querySelector('[data-testid=tile-${type}]')?.getAttribute('data-active');`,
        )) === "true",
      { what: `the ${type} tile to be active` },
    );
    await this.click("[data-testid=home-start]");
    await this.waitForPath("/project/art/", "the art page");
    // The address changes before the page is drawn.
    await this.waitFor("[data-testid=page-art]");
  }

  /**
   * On the home page: opens the import dialog, lets the open dialog pick the
   * source (a file, or a folder with `folder`), waits for the row `firstItem`
   * and imports. Answers the rows the dialog offered, once the art page is shown.
   */
  async importFromHome(firstItem, { folder = false } = {}) {
    await this.click("[data-testid=home-import]");
    await this.waitFor("[data-testid=import-dialog]");
    await this.click(`[data-testid=${folder ? "open-folder-button" : "open-file-button"}]`);
    await this.waitFor(`[data-testid=import-item-${firstItem}]`, 20000);
    const items = await this.execute(
      "return [...document.querySelectorAll('[data-testid^=import-item-]')].map((e) => e.dataset.testid);",
    );
    await this.click("[data-testid=import-button]");
    await waitUntil(async () => (await this.url()).endsWith("/project/art/"), {
      what: "the art page after the import",
      timeoutMs: 20000,
    });
    return items;
  }

  /** Picks one picture for each art slot, each answered by the open dialog in turn. */
  async fillArtSlots(slots) {
    for (const slot of slots) {
      await this.press(`[data-testid=art-slot-${slot}-button]`);
      await this.waitFor(`[data-testid=art-slot-${slot}] img`, 30000);
    }
  }

  /** Fills the art page through its pickers, answered in the order of `artPageAnswers`. */
  async fillArtPage(slots = ART_SLOTS, last = "panorama") {
    await this.fillArtSlots(slots);
    await this.press("#marketing-dropzone");
    await this.waitFor("[data-testid=marketing-tile-5] img", 30000);
    const [button, shown] = LAST_PICKERS[last];
    await this.press(button);
    await this.waitFor(shown, 30000);
  }

  /** On a world or dynamic-world page: waits until the world card of `kind` has its world loaded. */
  async waitForWorldCard(kind, timeoutMs = 15000) {
    await waitUntil(
      async () =>
        (await this.execute(
          `return document.querySelector('[data-testid=world-card-${kind}]')?.dataset.loaded;`,
        )) === "true",
      { what: `the ${kind} card loaded`, timeoutMs },
    );
  }

  /**
   * On a world or dynamic-world page (`kind` "WORLD" or "DYNAMIC_WORLD"):
   * waits for the world card to be loaded and its icon shown, and answers
   * the card's fields, the page's cards with their loaded flags and the
   * icon's size.
   */
  async readWorldPage(kind) {
    await this.waitForWorldCard(kind);
    const icon = await waitUntil(
      () =>
        this.execute(`
          const image = document.querySelector("[data-testid=pack-icon-worldIcon] img");
          return image && image.complete && image.naturalWidth > 0 ? [image.naturalWidth, image.naturalHeight] : null;`),
      { what: "the world icon", timeoutMs: 15000 },
    );
    const page = await this.execute(
      `
      const value = (id) => document.querySelector("[data-testid=" + id + "]")?.value ?? null;
      const card = document.querySelector("[data-testid=world-card-" + arguments[0] + "]");
      return {
        name: value("world-card-name"),
        version: value("world-card-version"),
        description: value("world-card-description"),
        cards: [...card.parentElement.children].map((child) => [child.dataset.testid, child.dataset.loaded]),
      };`,
      [kind],
    );
    // The window is painted some frames after the page is built.
    await this.executeAsync(
      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));",
    );
    return { ...page, icon };
  }

  /** On the package page: packages and waits for the result. */
  async packageProject() {
    await this.click("[data-testid=package-start]");
    await this.waitFor("[data-testid=package-result]", 60000);
  }

  /** On the package page's result: packages once more, into `zipPath` as the save dialog answers. */
  async packageAgain(zipPath) {
    await this.click("[data-testid=package-again]");
    await waitUntil(() => existsSync(zipPath), { what: "the second zip", timeoutMs: 60000 });
    await this.waitFor("[data-testid=package-result]", 60000);
  }

  /** Clicks a control scrolled clear of the wizard bar fixed over the window's bottom. */
  async press(selector) {
    await this.waitFor(selector);
    await this.execute(
      "arguments[0] && document.querySelector(arguments[0]).scrollIntoView({ block: 'center' });",
      [selector],
    );
    await this.click(selector);
  }

  /**
   * Types into a field: WebKitWebDriver here refuses key input, so the text
   * goes in through the input element's own value setter and an input event,
   * which is what the page's forms listen to; then the field is left.
   */
  async type(selector, text) {
    await this.waitFor(selector);
    await this.execute(
      `const field = document.querySelector(arguments[0]);
       field.focus();
       const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, arguments[1]);
       field.dispatchEvent(new Event("input", { bubbles: true }));
       field.blur();`,
      [selector, text],
    );
  }

  async text(selector) {
    const element = await this.waitFor(selector);
    return this.command("GET", `/element/${element}/text`);
  }

  /** Runs the following scripts inside the frame element `selector` names, until `leaveFrame`. */
  async enterFrame(selector) {
    const element = await this.waitFor(selector);
    await this.command("POST", "/frame", { id: { [ELEMENT]: element } });
  }

  leaveFrame() {
    return this.command("POST", "/frame/parent", {});
  }

  windowHandles() {
    return this.command("GET", "/window/handles");
  }

  windowRect() {
    return this.command("GET", "/window/rect");
  }

  setWindowRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }

  /**
   * Waits until the page is at rest, as it is when a person looks at it: its
   * fonts loaded, its pictures decoded, no animation or transition under way
   * that ends, and no element's box moved between two frames (decorations
   * hidden from assistive technology and endless animations aside, such as
   * the floating shapes and a spinner).
   */
  async settled(timeoutMs = 10000) {
    await waitUntil(
      async () => {
        const answer = await this.executeAsync(`
          if (document.fonts.status !== "loaded" || [...document.images].some((image) => !image.complete)) return false;
          const running = document.getAnimations().filter((animation) => animation.playState === "running");
          const endless = (animation) => animation.effect?.getComputedTiming().endTime === Infinity;
          if (running.some((animation) => !endless(animation))) return false;
          // What turns or floats for good (a spinner) is left out, with what it holds.
          const turning = running.filter(endless).map((animation) => animation.effect.target).filter(Boolean);
          const boxes = () =>
            [...document.querySelectorAll("body *")]
              .filter((element) => !element.closest("[aria-hidden=true]"))
              .filter((element) => !turning.some((target) => target.contains(element)))
              .map((element) => JSON.stringify(element.getBoundingClientRect()))
              .join();
          const before = boxes();
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          return boxes() === before;`);
        return answer.ok && answer.value;
      },
      { what: "the page at rest", timeoutMs },
    );
  }

  /**
   * Saves a picture of the window once the page is at rest. Without GL the
   * driver's screenshot waits for the page's next paint, which a still page
   * never makes; a speck (one pixel, nearly transparent, in the top corner)
   * moves every frame until the picture is taken.
   */
  async screenshot(path) {
    try {
      await this.settled();
    } catch (error) {
      // A picture is no check: a page that never comes to rest is shown as it is.
      console.warn(`e2e: ${path}: ${error.message}`);
    }
    await this.execute(
      `const speck = document.createElement("div");
       speck.id = "e2e-screenshot-speck";
       speck.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.01;background:#000;pointer-events:none;z-index:2147483647";
       document.body.appendChild(speck);
       let frame = 0;
       const move = () => {
         if (!speck.isConnected) return;
         speck.style.left = (frame++ % 2) + "px";
         requestAnimationFrame(move);
       };
       requestAnimationFrame(move);`,
    );
    try {
      const data = await this.command("GET", "/screenshot");
      writeFileSync(path, Buffer.from(data, "base64"));
    } finally {
      await this.execute("document.getElementById('e2e-screenshot-speck')?.remove();").catch(() => undefined);
    }
  }

  /**
   * Ends the session: deleting it closes the window, and the program ends
   * with it. Then the driver's whole process group is ended. A program of this
   * session's home that is still running after all that is ended too, and
   * fails the test: a leftover program would burn a core for every later test.
   */
  async close({ keepHome = false } = {}) {
    try {
      await fetch(`${this.base}/session/${this.id}`, {
        method: "DELETE",
        signal: AbortSignal.timeout(30000 * patience),
      });
    } catch {
      // The driver may already be gone.
    }
    // The program may still be finishing a write as it goes down: wait for it
    // to leave before its folders are removed.
    const outlived = await waitForProgramsOf(this.home, this.driver.pid);
    await endProcessGroup(this.driver);
    const left = await waitForProgramsOf(this.home, undefined, 5000);
    for (const { pid } of left) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // gone meanwhile
      }
    }
    if (!keepHome) {
      try {
        rmSync(this.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch (error) {
        console.warn(`e2e: left ${this.home} behind: ${error.message}`);
      }
    }
    const leftovers = [...outlived, ...left];
    if (leftovers.length > 0) {
      const list = leftovers.map(({ pid, command }) => `${pid} ${command}`).join("; ");
      throw new WebDriverError(`the program outlived its session (ended now): ${list}`);
    }
  }
}

/** The processes (other than this one and `except`) that run with `home` as their HOME. */
export function programsOf(home, except) {
  const marker = `HOME=${home}\0`;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    const pid = Number(entry);
    if (!/^\d+$/.test(entry) || pid === process.pid || pid === except) continue;
    try {
      if (!readFileSync(`/proc/${pid}/environ`, "latin1").includes(marker)) continue;
      const command = readFileSync(`/proc/${pid}/cmdline`, "latin1").replaceAll("\0", " ").trim();
      found.push({ pid, command });
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

/**
 * The sizes of the files that process `pid` is writing into `folder` under no
 * name (an O_TMPFILE file shows in /proc as "<folder>/#<inode> (deleted)") or
 * under the program's temporary name: its writes under way there.
 */
export function writesUnderWay(pid, folder) {
  const sizes = [];
  let descriptors = [];
  try {
    descriptors = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return sizes; // gone
  }
  for (const fd of descriptors) {
    try {
      const link = readlinkSync(`/proc/${pid}/fd/${fd}`);
      if (!link.startsWith(`${folder}/`)) continue;
      const name = link.slice(folder.length + 1);
      if (/^#\d+ \(deleted\)$/.test(name) || /^\.tessivar-[0-9a-f]{16}-\d+\.tmp$/.test(name))
        sizes.push(statSync(`/proc/${pid}/fd/${fd}`).size);
    } catch {
      // closed meanwhile
    }
  }
  return sizes;
}

/**
 * Waits (up to `timeoutMs`, stretched) until no process but `except` runs
 * with `home` as its HOME; answers those still running then.
 */
export async function waitForProgramsOf(home, except, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs * patience;
  for (;;) {
    const running = programsOf(home, except);
    if (running.length === 0 || Date.now() > deadline) return running;
    await sleep(100);
  }
}

/**
 * Ends a driver with its process group (it leads one: see `startSession`),
 * so that nothing it started outlives it: SIGTERM, then SIGKILL.
 */
async function endProcessGroup(driver) {
  const signalGroup = (signal) => {
    try {
      process.kill(-driver.pid, signal);
    } catch {
      // The group is empty already.
    }
  };
  const exited =
    driver.exitCode !== null || driver.signalCode !== null
      ? Promise.resolve()
      : new Promise((done) => driver.once("exit", done));
  signalGroup("SIGTERM");
  await Promise.race([exited, sleep(5000 * patience)]);
  signalGroup("SIGKILL");
}

/**
 * The environment that gives the program `home` as its home, with its data,
 * state and download folders inside (made when missing); `env` adds to it.
 */
export function programEnvironment(home, env = {}) {
  for (const folder of ["data", "state", "downloads"]) mkdirSync(join(home, folder), { recursive: true });
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_STATE_HOME: join(home, "state"),
    XDG_DOWNLOAD_DIR: join(home, "downloads"),
    GTK_A11Y: "none",
    ...env,
  };
}

/**
 * Starts a driver and the program under it. `home` lets a test start the
 * program twice on the same folders; `env` adds variables for the program.
 */
export async function startSession({ home, env = {}, binary = programPath, dialogAnswers } = {}) {
  home ??= mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  if (dialogAnswers) {
    // The program's open and save dialogs give these answers in turn instead of asking.
    const answers = join(home, "dialog-answers.json");
    writeFileSync(answers, JSON.stringify(dialogAnswers));
    env = { ...env, TESSIVAR_TEST_DIALOG_RESPONSES: answers };
  }
  const port = await freePort();
  // The driver leads a process group of its own, which the program it starts
  // joins: ending the group ends everything of the session.
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: programEnvironment(home, env),
    stdio: ["ignore", "inherit", "inherit"],
    detached: true,
  });
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 15000 * patience;
  for (;;) {
    try {
      const status = await fetch(`${base}/status`);
      if (status.ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      await endProcessGroup(driver);
      throw new WebDriverError("WebKitWebDriver did not start");
    }
    await sleep(100);
  }
  let response;
  try {
    response = await fetch(`${base}/session`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": { binary, args: ["--automation"] },
          },
        },
      }),
      signal: AbortSignal.timeout(60000 * patience),
    });
  } catch (error) {
    await endProcessGroup(driver);
    throw error;
  }
  const json = await response.json();
  if (!response.ok) {
    await endProcessGroup(driver);
    throw new WebDriverError(`session: ${JSON.stringify(json.value)}`);
  }
  const session = new Session(base, json.value.sessionId, driver, home);
  // The driver's own limit for a script (30 s) is too short for a large file on a busy machine.
  await session.command("POST", "/timeouts", { script: 60000 * patience });
  return session;
}

/** Waits until a predicate over the page holds. */
export async function waitUntil(check, { timeoutMs = 10000, what = "condition" } = {}) {
  const deadline = Date.now() + timeoutMs * patience;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new WebDriverError(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** Chooses a menu item the way the desktop does: through the exported action group. */
export async function chooseMenuItem(id) {
  await promisify(execFile)("gdbus", [
    "call",
    "--session",
    "--dest",
    "com.orlenmoor.TessivarByOrlenmoor.Automation",
    "--object-path",
    "/com/orlenmoor/TessivarByOrlenmoor/menu",
    "--method",
    "org.gtk.Actions.Activate",
    "menu",
    `[<'${id}'>]`,
    "{}",
  ]);
}
