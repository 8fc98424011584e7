import assert from "node:assert/strict";
import { programsOf, startSession, waitForProgramsOf, waitUntil } from "./webdriver.mjs";

/** Starts a session, runs a body, and always ends the program. */
async function withSession(body) {
  const session = await startSession();
  try {
    await body(session);
  } finally {
    await session.close();
  }
}

export const tests = [
  {
    name: "window main shows the embedded page and answers commands",
    run: () =>
      withSession(async (session) => {
        // The window carries the product name; every page the lower-case "by".
        assert.deepEqual(await session.invoke("plugin:window|title"), {
          ok: true,
          value: "Tessivar By Orlenmoor",
        });
        assert.equal(await session.title(), "Tessivar by Orlenmoor");
        assert.match(await session.url(), /^tessivar:\/\/localhost\//);

        const uuid = await waitUntil(
          async () => {
            const reply = await session.invoke("get_session_uuid");
            return reply.ok && reply.value ? reply.value : null;
          },
          { what: "the session uuid" },
        );
        assert.match(uuid, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

        const unknown = await session.invoke("no_such_command");
        assert.deepEqual(unknown, { ok: false, error: "Command no_such_command not found" });

        const capitalised = await session.invoke("Package_pack", {});
        assert.equal(capitalised.error, "Command Package_pack not found");

        const refused = await session.invoke("plugin:window|set_title", { title: "x" });
        assert.deepEqual(refused, { ok: false, error: "Command plugin:window|set_title not allowed by ACL" });

        const missing = await session.invoke("decompress_zip_file", { filePath: "/a", fileTargetPath: "/b" });
        assert.equal(missing.ok, false);
        assert.match(missing.error, /deleteFile/);
        assert.match(missing.error, /decompress_zip_file/);

        const front = await session.invoke("bring_to_front", { extra: 1 });
        assert.deepEqual(front, { ok: true, value: null });
      }),
  },
  {
    name: "the window opens at 1280 × 800 and refuses to shrink",
    run: () =>
      withSession(async (session) => {
        const rect = await session.windowRect();
        assert.ok(rect.width >= 1280 && rect.height >= 800, `opened at ${rect.width} × ${rect.height}`);
        const shrunk = await session.setWindowRect({ width: 900, height: 600 }).catch(() => null);
        const after = shrunk ?? (await session.windowRect());
        assert.ok(after.width >= 1280 && after.height >= 800, `shrank to ${after.width} × ${after.height}`);
      }),
  },
  {
    // Nobody else ends the program here: with its driver gone, it must end by itself.
    name: "the program ends by itself when its driver goes away",
    run: () =>
      withSession(async (session) => {
        const program = programsOf(session.home, session.driver.pid).filter(({ command }) =>
          command.includes("--automation"),
        );
        assert.equal(program.length, 1, JSON.stringify(program));
        const exited = new Promise((done) => session.driver.once("exit", done));
        session.driver.kill("SIGKILL");
        await exited;
        assert.deepEqual(await waitForProgramsOf(session.home), []);
      }),
  },
  {
    name: "closing the window over WebDriver ends the program",
    run: () =>
      withSession(async (session) => {
        await session.command("DELETE", "/window");
        assert.deepEqual(await waitForProgramsOf(session.home, session.driver.pid), []);
      }),
  },
];
