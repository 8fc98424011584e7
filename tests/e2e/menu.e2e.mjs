import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { chooseMenuItem, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

// A screenshot shows the last painted frame, which may lag a change just made.

/** The page's rewrite of this run's session.json, or null before there is one. */
function sessionRecord(session) {
  const sessions = join(session.dataDir, "Sessions");
  for (const folder of existsSync(sessions) ? readdirSync(sessions) : []) {
    const file = join(sessions, folder, "session.json");
    if (!existsSync(file)) continue;
    const record = JSON.parse(readFileSync(file, "utf8"));
    if ("project" in record) return record;
  }
  return null;
}

export const tests = [
  {
    name: "menu choices reach the page's listener; hide and show stay native",
    run: async () => {
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]");
        const listening = await session.executeAsync(`
          window.__menuActions = [];
          const shell = window.__TESSIVAR_SHELL__;
          const id = shell.registerCallback((message) => window.__menuActions.push(message.payload));
          await shell.invoke("plugin:event|listen", { event: "menu-action", handler: id });
          return true;`);
        assert.deepEqual(listening, { ok: true, value: true });

        // "quit" is left out: the window bar closes a window without a project at once.
        for (const id of ["hide", "show", "settings", "check_updates"]) await chooseMenuItem(id);
        const seen = await waitUntil(
          async () => {
            const actions = await session.execute("return window.__menuActions;");
            return actions.length >= 2 ? actions : null;
          },
          { what: "two menu actions" },
        );
        assert.deepEqual(seen, ["settings", "check_updates"]);

        // Still running: the page answers after the menu choices.
        const reply = await session.invoke("get_session_uuid");
        assert.equal(reply.ok, true);
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "the window bar draws the gnome title bar, and Reset Project asks before the project goes",
    run: async () => {
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=window-bar][data-kind=gnome]");
        await session.waitFor("[data-testid=window-close]");
        const screenshots = join(repoRoot, "build/e2e-screenshots");
        mkdirSync(screenshots, { recursive: true });
        await session.screenshot(join(screenshots, "window-bar.png"));

        // The in-window File menu: Export needs a project.
        await session.click("[data-testid=menu-file]");
        await session.waitFor("[data-testid=menu-item-export]");
        assert.equal(
          await session.execute(
            "return document.querySelector('[data-testid=menu-item-export]').getAttribute('aria-disabled');",
          ),
          "true",
        );
        await session.screenshot(join(screenshots, "window-bar-file-menu.png"));
        await session.click("[data-testid=menu-file]");
        await waitUntil(
          async () => !(await session.execute("return !!document.querySelector('[role=menu]');")),
          {
            what: "the File menu to close",
          },
        );

        await session.click("[data-testid=tile-skin]");
        await session.click("[data-testid=home-start]");
        await waitUntil(async () => (await session.url()).endsWith("/project/art/"), {
          what: "the art page",
        });

        const { uuid } = await waitUntil(() => sessionRecord(session)?.project ?? null, {
          what: "session.json with the project",
        });
        // project.json is written after the session file.
        await waitUntil(() => existsSync(join(session.dataDir, "Projects", uuid, "project.json")), {
          what: "the project folder",
        });

        await chooseMenuItem("reset_project");
        await session.waitFor("[data-testid=delete-project-modal]");
        await session.screenshot(join(screenshots, "delete-project.png"));
        await session.click("[data-testid=delete-project-continue]");
        await session.waitFor("[data-testid=home-page]");

        // The project is discarded behind the home page, its folder with it.
        await waitUntil(() => sessionRecord(session)?.project === null, {
          what: "session.json without the project",
        });
        await waitUntil(() => !existsSync(join(session.dataDir, "Projects", uuid)), {
          what: "the project folder to go",
        });
        assert.equal(
          await session.execute(
            "return document.querySelector('[data-testid=tile-skin]')?.getAttribute('data-active');",
          ),
          "false",
        );

        // Now without a project, the page only says so (last: the toast may cover the Start button).
        await chooseMenuItem("reset_project");
        await waitUntil(
          async () => (await session.execute("return document.body.innerText;")).includes("Missing Project"),
          { what: "the Missing Project toast" },
        );
        assert.equal(
          await session.execute("return !!document.querySelector('[data-testid=delete-project-modal]');"),
          false,
        );
      } finally {
        await session.close();
      }
    },
  },
];
