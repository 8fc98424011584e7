// The window as a keyboard and screen-reader user meets it: real key presses
// (X test events through GTK into the page, never events made by a script),
// where the focus is after each dialog and menu, the accessible name of every
// control of the main pages, and what the desktop's accessibility tree holds.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const WINDOW_TITLE = "Tessivar By Orlenmoor";

async function withSession(options, body) {
  const session = await startSession(options);
  try {
    await body(session);
  } finally {
    await session.close();
  }
}

/** Gives the program's window the X input focus, so that key presses reach it. */
async function focusWindow() {
  const { stdout } = await run("xdotool", ["search", "--sync", "--onlyvisible", "--name", WINDOW_TITLE]);
  const window = stdout.trim().split("\n")[0];
  await run("xdotool", ["windowfocus", "--sync", window]);
}

/** Presses keys as a person does: each one a real key press and release (xdotool key names). */
async function press(...keys) {
  for (const key of keys) await run("xdotool", ["key", "--clearmodifiers", key]);
}

/** What has the focus: its test id, or its tag name. */
function focused(session) {
  return session.execute(
    "const e = document.activeElement; return e?.getAttribute('data-testid') ?? e?.tagName.toLowerCase() ?? null;",
  );
}

async function focusIs(session, testId, what) {
  await waitUntil(async () => (await focused(session)) === testId, {
    what: `${what} (focus on ${await focused(session)})`,
  });
}

/**
 * Presses Tab until the element `testId` has the focus; fails after `most`
 * presses. Each press waits for the focus to move, so that no press overtakes
 * the page.
 */
async function tabTo(session, testId, most = 40) {
  for (let count = 0; count < most; count++) {
    const before = await focused(session);
    if (before === testId) return;
    await press("Tab");
    await waitUntil(async () => (await focused(session)) !== before, {
      what: `Tab to leave ${before}`,
    }).catch(() => undefined);
  }
  assert.equal(await focused(session), testId, `Tab never reached ${testId}`);
}

const gone = (session, selector) =>
  waitUntil(
    async () =>
      !(await session.execute(`return document.querySelector(${JSON.stringify(selector)}) !== null;`)),
    {
      what: `${selector} to close`,
    },
  );

/**
 * Whether the focused element draws a focus mark: an outline, or a ring (a box
 * shadow with no offset or blur, a spread and a visible colour).
 */
const focusShows = (session) =>
  session.execute(
    `const style = getComputedStyle(document.activeElement);
     if (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0) return true;
     const shadows = style.boxShadow.split(/,(?![^(]*\\))/);
     return shadows.some((shadow) => {
       const ring = /^\\s*(.*\\))\\s+0px 0px 0px (\\d+(?:\\.\\d+)?)px/.exec(shadow);
       return ring !== null && parseFloat(ring[2]) > 0 && !/,\\s*0\\)$|\\/ 0\\)$/.test(ring[1]);
     });`,
  );

// Everything a user can reach or operate, as an assistive technology lists it.
const INTERACTIVE = [
  "button",
  "a[href]",
  "input:not([type=hidden])",
  "select",
  "textarea",
  "[role=button]",
  "[role=menuitem]",
  "[role=option]",
  "[role=tab]",
  "[role=switch]",
  "[role=checkbox]",
  "[role=combobox]",
  "[tabindex]:not([tabindex='-1'])",
].join(", ");

/**
 * The visible interactive elements of the page that have no accessible name,
 * as the browser computes it (WebDriver's computed label), described by their
 * markup.
 */
async function unnamedControls(session) {
  // A control drawn anew between the look-up and its label goes stale: once the page is at rest, look again.
  const { unnamed } = await waitUntil(
    async () => {
      await session.settled();
      try {
        const found = await session.execute(
          `return [...document.querySelectorAll(arguments[0])].filter(
             (e) => e.getClientRects().length > 0 && !e.closest("[aria-hidden=true], [hidden], [inert]"));`,
          [INTERACTIVE],
        );
        const unnamed = [];
        for (const reference of found) {
          const label = await session.command("GET", `/element/${reference[ELEMENT]}/computedlabel`);
          if (String(label).trim() === "") {
            unnamed.push(await session.execute("return arguments[0].outerHTML.slice(0, 160);", [reference]));
          }
        }
        return { unnamed };
      } catch (error) {
        if (!String(error).includes("stale element")) throw error;
        return null;
      }
    },
    { what: "the controls' names read while the page stays", timeoutMs: 30000 },
  );
  return unnamed;
}

/** Runs a gdbus call; its printed answer. */
async function gdbus(...args) {
  const { stdout } = await run("gdbus", ["call", ...args]);
  return stdout.trim();
}

/** The desktop's accessibility bus, where the program's tree is published. */
async function accessibilityBus() {
  const reply = await gdbus(
    "--session",
    "--dest",
    "org.a11y.Bus",
    "--object-path",
    "/org/a11y/bus",
    "--method",
    "org.a11y.Bus.GetAddress",
  );
  return /'([^']+)'/.exec(reply)[1];
}

/** The accessible object (bus name, path): its role, name and children. */
async function accessible(bus, [name, path]) {
  const call = (method, ...args) =>
    gdbus("--address", bus, "--dest", name, "--object-path", path, "--method", method, ...args);
  const role = /'([^']*)'/.exec(await call("org.a11y.atspi.Accessible.GetRoleName"))?.[1] ?? "";
  const label =
    /<'([^']*)'>/.exec(
      await call("org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", "Name"),
    )?.[1] ?? "";
  const children = [
    ...(await call("org.a11y.atspi.Accessible.GetChildren")).matchAll(/\('([^']*)', objectpath '([^']*)'\)/g),
  ].map((match) => [match[1] || name, match[2]]);
  return { role, label, children };
}

/** Every role and name below the desktop, to `depth` levels, as "role: name" lines with indentation. */
async function accessibilityTree(bus, depth = 12) {
  const lines = [];
  const visit = async (node, level) => {
    const { role, label, children } = await accessible(bus, node);
    lines.push(`${"  ".repeat(level)}${role}: ${label}`);
    if (level < depth) for (const child of children) await visit(child, level + 1);
  };
  await visit(["org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"], 0);
  return lines;
}

/** GTK's version as "major.minor" numbers. */
async function gtkVersion() {
  const { stdout } = await run("pkg-config", ["--modversion", "gtk4"]);
  return stdout.trim().split(".").map(Number);
}

export const tests = [
  {
    name: "keyboard alone: the import dialog, settings and a menu give the focus back; a project is started",
    run: () =>
      withSession({}, async (session) => {
        await session.waitFor("[data-testid=home-import]");
        await focusWindow();
        await tabTo(session, "home-import");
        assert.ok(await focusShows(session), "IMPORT shows no focus");

        await press("Return");
        await session.waitFor("[data-testid=import-dialog]");
        await press("Escape");
        await gone(session, "[data-testid=import-dialog]");
        await focusIs(session, "home-import", "the focus back on IMPORT after the import dialog");

        await press("ctrl+comma");
        await session.waitFor("[data-testid=settings-dialog]");
        await press("Escape");
        await gone(session, "[data-testid=settings-dialog]");
        await focusIs(session, "home-import", "the focus back on IMPORT after the settings");

        // The window bar comes first in the tab order.
        await tabTo(session, "menu-file");
        assert.ok(await focusShows(session), "the File menu's button shows no focus");
        await press("Return");
        await focusIs(session, "menu-item-import", "the first item of the File menu");
        await press("Down");
        await focusIs(session, "menu-item-save", "the second item of the File menu");
        assert.ok(await focusShows(session), "a menu item shows no focus");
        await press("Right");
        await focusIs(session, "menu-item-undo", "the first item of the Edit menu");
        await press("Escape");
        await focusIs(session, "menu-edit", "the focus back on the Edit menu's button");
        assert.equal(await session.execute("return document.querySelector('[role=menu]');"), null);

        // A skin project, chosen and started from the keyboard.
        await tabTo(session, "tile-skin");
        await press("space");
        await waitUntil(
          async () =>
            (await session.execute(
              "return document.querySelector('[data-testid=tile-skin]').dataset.active;",
            )) === "true",
          { what: "the skin tile to be chosen" },
        );
        await tabTo(session, "home-start");
        await press("Return");
        await session.waitFor("[data-testid=page-art]");
        await tabTo(session, "dropzone-art-dropzone-keyArt");
        assert.ok(await focusShows(session), "the key art's drop zone shows no focus");
      }),
  },
  {
    name: "every control of the main pages has an accessible name",
    run: () =>
      withSession({}, async (session) => {
        const check = async (page) => {
          const unnamed = await unnamedControls(session);
          assert.deepEqual(unnamed, [], `unnamed controls on ${page}`);
        };
        await session.waitFor("[data-testid=home-import]");
        await check("the home page");
        await session.click("[data-testid=home-import]");
        await session.waitFor("[data-testid=import-dialog]");
        await check("the import dialog");
        await session.click("[data-testid=import-dialog] button[aria-label]");
        await gone(session, "[data-testid=import-dialog]");
        await session.click("[data-testid=menu-main]");
        await session.click("[data-testid=menu-item-settings]");
        await session.waitFor("[data-testid=settings-dialog]");
        await check("the settings dialog");
        await session.execute("document.activeElement.blur();");
        await session.click("[data-testid=settings-dialog] button[aria-label]");
        await gone(session, "[data-testid=settings-dialog]");
        await session.startProject("skin");
        await check("the art page");
        await session.click("[data-testid=wizard-next]");
        await session.waitFor("[data-testid=page-skin-pack]");
        await check("the skin pack page");
      }),
  },
  {
    name: "the accessibility tree holds the window; the page's controls reach it only from GTK 4.14 on",
    run: () =>
      withSession({ env: { GTK_A11Y: "atspi" } }, async (session) => {
        await session.waitFor("[data-testid=home-import]");
        const bus = await accessibilityBus();
        const tree = await waitUntil(
          async () => {
            const lines = await accessibilityTree(bus);
            return lines.some((line) => line.endsWith(`: ${WINDOW_TITLE}`)) && lines;
          },
          { what: "the window in the accessibility tree", timeoutMs: 20000 },
        );
        const [major, minor] = await gtkVersion();
        const embeds = major > 4 || (major === 4 && minor >= 14);
        const importButton = tree.some((line) => /button: IMPORT$/i.test(line));
        if (embeds) {
          assert.ok(importButton, `the home page's IMPORT button is missing:\n${tree.join("\n")}`);
          return;
        }
        // GTK before 4.14 has no way to plug the web process's tree into the window's:
        // the view stays a leaf, while the web process publishes its own tree on the bus.
        assert.ok(!importButton, "the page reached the tree: the README's limit no longer holds");
        assert.ok(
          tree.some((line) => line.endsWith(": WebKitWebView")),
          `no web view in the tree:\n${tree.join("\n")}`,
        );
        const names = await gdbus(
          "--address",
          bus,
          "--dest",
          "org.freedesktop.DBus",
          "--object-path",
          "/org/freedesktop/DBus",
          "--method",
          "org.freedesktop.DBus.ListNames",
        );
        assert.match(names, /Sandboxed\.WebProcess/, "the web process is not on the accessibility bus");
      }),
  },
];
