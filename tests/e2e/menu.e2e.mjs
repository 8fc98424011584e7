import assert from "node:assert/strict";
import { chooseMenuItem, startSession, waitUntil } from "./webdriver.mjs";

export const tests = [
  {
    name: "menu choices reach the page's listener and quit leaves the program running",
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

        for (const id of ["hide", "show", "settings", "quit"]) await chooseMenuItem(id);
        const seen = await waitUntil(
          async () => {
            const actions = await session.execute("return window.__menuActions;");
            return actions.length >= 2 ? actions : null;
          },
          { what: "two menu actions" },
        );
        assert.deepEqual(seen, ["settings", "quit"]);

        // Still running: the page answers after "quit".
        const reply = await session.invoke("get_session_uuid");
        assert.equal(reply.ok, true);
      } finally {
        await session.close();
      }
    },
  },
];
