import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { mountSmallFileSystem } from "./fixtures.mjs";
import { programsOf, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
const TOASTS =
  "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent).join(' | ');";
const DISK_FULL = "Your project couldn't be saved: the disk is full.";

/** The open project as this home's session records and project folder hold it. */
function savedProjects(dataDir) {
  const found = { sessions: [], projects: [] };
  const sessions = join(dataDir, "Sessions");
  for (const id of existsSync(sessions) ? readdirSync(sessions) : []) {
    const file = join(sessions, id, "session.json");
    if (existsSync(file)) found.sessions.push(JSON.parse(readFileSync(file, "utf8")));
  }
  const projects = join(dataDir, "Projects");
  for (const id of existsSync(projects) ? readdirSync(projects) : []) {
    const file = join(projects, id, "project.json");
    if (existsSync(file)) found.projects.push(JSON.parse(readFileSync(file, "utf8")));
  }
  return found;
}

/** How many saves of the project failed, by the native log of this home. */
function failedSaves(stateDir) {
  let count = 0;
  for (const name of existsSync(stateDir) ? readdirSync(stateDir) : []) {
    if (name.endsWith(".log"))
      count += readFileSync(join(stateDir, name), "utf8").split("Couldn't save the project").length - 1;
  }
  return count;
}

const textureName = (project) => project?.texturePack?.texts?.[0]?.packName;

/** A new texture project, on its page, with its name typed. */
async function nameTexturePack(session, name) {
  await session.startProject("texture");
  await session.step("next");
  await session.waitForPath("/project/texture-pack/", "the texture page");
  await session.waitFor("[data-testid=texture-name]");
  await session.type("[data-testid=texture-name]", name);
}

const fieldValue = (session) =>
  session.execute("return document.querySelector('[data-testid=texture-name]')?.value ?? null;");

/** Fills the file system of `folder` up to its last byte. */
function fill(folder) {
  const filler = join(folder, "filler.bin");
  try {
    execFileSync("dd", ["if=/dev/zero", `of=${filler}`, "bs=1M"], { stdio: "pipe" });
  } catch {
    // dd ends with "No space left on device": that is the point.
  }
  // The last partial block too.
  try {
    execFileSync("dd", ["if=/dev/zero", `of=${join(folder, "filler-tail.bin")}`, "bs=1"], { stdio: "pipe" });
  } catch {
    // full
  }
  return () => {
    rmSync(filler, { force: true });
    rmSync(join(folder, "filler-tail.bin"), { force: true });
  };
}

// Asks window argv[1] to close the way a window manager does: the WM_DELETE_WINDOW message.
const WM_DELETE = `
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display: sys.exit("no display")
window = int(sys.argv[1])
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = window
event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.client.data[1] = 0  # CurrentTime
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
`;

/** Closes the program's window as the window manager's close button would. */
function closeAsTheWindowManager(pid) {
  const windows = execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], {
    encoding: "utf8",
  })
    .trim()
    .split("\n")
    .filter(Boolean);
  assert.ok(windows.length > 0, "the program's window is on the display");
  for (const window of windows) execFileSync("python3", ["-c", WM_DELETE, window]);
}

const automationProgram = (session) =>
  programsOf(session.home, session.driver.pid).find(({ command }) => command.includes("--automation"));

// Quit: "Close" to the first question, "Stay" to the one after the failed save.
const CLOSE_THEN_STAY = [
  { dialog: "confirm", answer: true },
  { dialog: "confirm", answer: false },
];

/** Chooses Close in the main menu and waits until both quit questions have been answered. */
async function quitAndStay(session, home) {
  await session.click("[data-testid=menu-main]");
  await session.click("[data-testid=menu-item-close]");
  await waitUntil(() => JSON.parse(readFileSync(join(home, "dialog-answers.json"), "utf8")).length === 0, {
    what: "both questions asked",
    timeoutMs: 20000,
  });
}

export const tests = [
  {
    name: "a save into a full data folder says so and keeps the edit; quit and the close button ask or stay",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const dataDir = join(home, "data", "TessivarByOrlenmoor");
      if (!mountSmallFileSystem(dataDir, "48m")) {
        rmSync(home, { recursive: true, force: true });
        return;
      }
      mkdirSync(screenshots, { recursive: true });
      const session = await startSession({ home, dialogAnswers: CLOSE_THEN_STAY });
      try {
        await session.waitFor("[data-testid=home-page]", 30000);
        await nameTexturePack(session, "Before Full");
        await session.saveFromMenu();
        await waitUntil(() => textureName(savedProjects(dataDir).projects[0]) === "Before Full", {
          what: "the first save on disk",
        });

        const free = fill(dataDir);
        await session.type("[data-testid=texture-name]", "Ember Glow");
        await session.saveFromMenu();
        await waitUntil(async () => (await session.execute(TOASTS)).includes(DISK_FULL), {
          what: "the message of the failed save",
          timeoutMs: 20000,
        });
        await session.screenshot(join(screenshots, "save-disk-full.png"));
        assert.equal(await fieldValue(session), "Ember Glow", "the edit stays on the page");
        assert.equal(textureName(savedProjects(dataDir).projects[0]), "Before Full", "nothing half-written");

        // The quit flow: Close, the save fails, and it asks; Stay keeps the window and the edit.
        await quitAndStay(session, home);
        await pause(1000);
        assert.equal(await fieldValue(session), "Ember Glow", "Stay keeps the window open with the edit");

        // The window bar's close button: the save fails, the window stays with the message.
        const failures = failedSaves(session.stateDir);
        await session.click("[data-testid=window-close]");
        await waitUntil(() => failedSaves(session.stateDir) > failures, {
          what: "the close button's save to fail",
          timeoutMs: 20000,
        });
        assert.ok((await session.execute(TOASTS)).includes(DISK_FULL), "the message shows");
        await pause(1000);
        assert.equal(await fieldValue(session), "Ember Glow", "the close button leaves the window open");
        await session.screenshot(join(screenshots, "close-disk-full.png"));

        // Room again: the next save writes the edit.
        free();
        await session.saveFromMenu();
        await waitUntil(() => textureName(savedProjects(dataDir).projects[0]) === "Ember Glow", {
          what: "the edit on disk once there is room",
        });
      } finally {
        await session.close({ keepHome: true });
        try {
          execFileSync("umount", [dataDir], { stdio: "pipe" });
        } catch {
          execFileSync("umount", ["-l", dataDir], { stdio: "pipe" });
        }
        rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    },
  },
  {
    name: "a session record that cannot be read: the save says why and is no success; quit asks, the close button stays",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const dataDir = join(home, "data", "TessivarByOrlenmoor");
      mkdirSync(dataDir, { recursive: true });
      // A folder that leads back to itself: nothing below it can be reached.
      const sessions = join(dataDir, "Sessions");
      symlinkSync("Sessions", sessions);
      mkdirSync(screenshots, { recursive: true });
      const UNREAD = "Your project couldn't be saved: the record of this session could not be read (";
      // The project's own record does not depend on the session: every save writes it, and
      // its dateUpdated tells that a save has run to its end.
      const projectRecord = () => savedProjects(dataDir).projects[0] ?? null;
      const saveRan = async (save, what) => {
        const before = projectRecord()?.dateUpdated ?? 0;
        await save();
        return waitUntil(() => (projectRecord()?.dateUpdated ?? 0) > before && projectRecord(), {
          what,
          timeoutMs: 20000,
        });
      };
      const session = await startSession({ home, dialogAnswers: CLOSE_THEN_STAY });
      try {
        await session.waitFor("[data-testid=home-page]", 30000);
        await nameTexturePack(session, "Ember Glow");
        const saved = await saveRan(() => session.saveFromMenu(), "File > Save to have run");
        assert.equal(textureName(saved), "Ember Glow", "the project's record holds the edit");
        const shown = await session.execute(TOASTS);
        assert.ok(shown.includes(UNREAD), `the message says the session record could not be read: ${shown}`);
        assert.match(shown, /Sessions\/[0-9a-f-]{36}\/session\.json/, "and why: the path it could not reach");
        await session.screenshot(join(screenshots, "save-session-unread.png"));

        // The quit flow: Close, the save fails, and it asks; Stay keeps the window.
        await quitAndStay(session, home);

        // The close button: the save fails the same way and the window stays.
        await saveRan(
          () => session.click("[data-testid=window-close]"),
          "the close button's save to have run",
        );

        // The folder reachable again: the next save writes the record and the message goes.
        rmSync(sessions);
        await session.saveFromMenu();
        const record = await waitUntil(
          () => {
            const ids = existsSync(sessions) ? readdirSync(sessions) : [];
            const file = ids.length === 1 ? join(sessions, ids[0], "session.json") : null;
            return file && existsSync(file) && JSON.parse(readFileSync(file, "utf8"));
          },
          { what: "the session record on disk" },
        );
        assert.equal(textureName(record.project), "Ember Glow");
        await waitUntil(async () => !(await session.execute(TOASTS)).includes(UNREAD), {
          what: "the message to go once the save succeeded",
        });
        assert.equal(await fieldValue(session), "Ember Glow", "neither close closed the window");
        assert.ok(automationProgram(session), "the program still runs");
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "the window manager's close hands the window to the page, which saves the edit before it closes",
    run: async () => {
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]", 30000);
        await nameTexturePack(session, "Ember Glow");
        await pause(500);
        assert.notEqual(textureName(savedProjects(session.dataDir).projects[0]), "Ember Glow");
        const program = automationProgram(session);
        assert.ok(program, "the program runs");
        closeAsTheWindowManager(program.pid);
        await waitUntil(() => !automationProgram(session), {
          what: "the program to end after the window manager's close",
          timeoutMs: 30000,
        });
        const saved = savedProjects(session.dataDir);
        assert.equal(textureName(saved.sessions[0]?.project), "Ember Glow", "session.json holds the edit");
        assert.equal(textureName(saved.projects[0]), "Ember Glow", "project.json holds the edit");
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "the close button saves the edit before the program ends, and the next start finds it on disk",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      try {
        const first = await startSession({ home });
        let dataDir;
        try {
          dataDir = first.dataDir;
          await first.waitFor("[data-testid=home-page]", 30000);
          await nameTexturePack(first, "Ember Glow");
          // The page keeps the typing in memory: only the close button's save writes it.
          await pause(500);
          assert.notEqual(textureName(savedProjects(dataDir).projects[0]), "Ember Glow");
          await first.click("[data-testid=window-close]");
          await waitUntil(
            () =>
              programsOf(home, first.driver.pid).filter(({ command }) => command.includes("--automation"))
                .length === 0,
            { what: "the program to end after the close button", timeoutMs: 30000 },
          );
        } finally {
          await first.close({ keepHome: true });
        }
        const closed = savedProjects(dataDir);
        assert.equal(closed.sessions.length, 1);
        assert.equal(textureName(closed.sessions[0].project), "Ember Glow", "session.json holds the edit");
        assert.equal(textureName(closed.projects[0]), "Ember Glow", "project.json holds the edit");

        // A new start is a new session; the closed one's record and project folder stay as they were.
        const second = await startSession({ home });
        try {
          await second.waitFor("[data-testid=home-page]", 30000);
          await waitUntil(() => savedProjects(dataDir).sessions.length === 2, {
            what: "the new session's record",
          });
          await pause(1500);
          const after = savedProjects(dataDir);
          const old = after.sessions.find((record) => record.uuid === closed.sessions[0].uuid);
          assert.equal(textureName(old?.project), "Ember Glow");
          assert.equal(textureName(after.projects[0]), "Ember Glow");
        } finally {
          await second.close({ keepHome: true });
        }
      } finally {
        rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    },
  },
];
