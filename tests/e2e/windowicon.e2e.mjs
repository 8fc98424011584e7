import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);

export const tests = [
  {
    name: "window main carries the compiled-in icon for the task switcher",
    run: async () => {
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]", 30000);
        const window = await waitUntil(
          async () => {
            const { stdout } = await run("xwininfo", ["-root", "-tree"]);
            const line = stdout.split("\n").find((entry) => entry.includes('"Tessivar By Orlenmoor"'));
            return line?.trim().split(" ")[0];
          },
          { what: "the program's X window" },
        );
        const { stdout } = await run("xprop", ["-id", window, "_NET_WM_ICON"]);
        assert.match(stdout, /Icon \(32 x 32\)/, stdout.slice(0, 200));
      } finally {
        await session.close();
      }
    },
  },
];
