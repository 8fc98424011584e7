// The security boundary in the real window: only the app's own pages in window
// "main" reach the native side; every other caller reads the refusal text.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { startSession, waitUntil } from "./webdriver.mjs";

/** A page of another origin on 127.0.0.1 that records every request it gets. */
async function startRemotePage() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end("<!doctype html><title>remote</title><script>document.title = 'remote ran';</script>");
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return {
    url: `http://127.0.0.1:${server.address().port}/page`,
    requests,
    close: () => new Promise((done) => server.close(done)),
  };
}

/** Starts the program, waits for its page and the remote page, runs a body, always ends both. */
async function withApp(body) {
  const remote = await startRemotePage();
  const session = await startSession();
  try {
    await waitUntil(
      async () =>
        (await session.invoke("plugin:window|title")).ok && (await session.find("#root").catch(() => null)),
      { what: "the app's page", timeoutMs: 60000 },
    );
    await body(session, remote);
  } finally {
    await session.close();
    await remote.close();
  }
}

/**
 * A call sent straight to the command scheme from whatever document the
 * driver is in, the way any script there could; `headers` adds request headers.
 */
function rawCall(session, command, args = {}, headers = {}) {
  return session.executeAsync(
    `try {
       const response = await fetch("ipc://localhost/" + encodeURIComponent(args[0]), {
         method: "POST",
         headers: { "Content-Type": "application/json", ...args[2] },
         body: JSON.stringify(args[1]),
       });
       return { status: response.status, text: await response.text() };
     } catch (error) {
       return { failed: String(error) };
     }`,
    [command, args, headers],
  );
}

function refusal(key) {
  return { ok: true, value: { status: 400, text: `Command ${key} not allowed by ACL` } };
}

/** Adds an iframe with the given attributes to the app's page. */
function addFrame(session, id, attributes) {
  return session.execute(
    `const frame = document.createElement("iframe");
     frame.id = arguments[0];
     for (const [name, value] of Object.entries(arguments[1])) frame.setAttribute(name, value);
     document.body.append(frame);`,
    [id, attributes],
  );
}

/** Whether the document the driver is in has the bridge and the file channel. */
const HANDLES = "{ bridge: '__TESSIVAR_SHELL__' in window, files: '__TESSIVAR_FILES__' in window }";

/** What a frame holds: its address, whether its own script ran, whether it has the bridge or the file channel. */
async function frameState(session, id) {
  await session.enterFrame(`#${id}`);
  try {
    return await session.execute(
      `return { href: location.href, ran: document.title.includes('ran'), ...${HANDLES} };`,
    );
  } finally {
    await session.leaveFrame();
  }
}

/** Nothing the page may not do has happened after a moment; a slow machine only delays the check. */
async function settle(session) {
  await sleep(1500);
  await session.executeAsync("await new Promise((done) => setTimeout(done, 0));");
}

export const tests = [
  {
    name: "calls from another origin, from frames and from a second window are refused with the exact text",
    run: () =>
      withApp(async (session, remote) => {
        const probe = join(session.dataDir, "written-from-outside.txt");

        // The app's own top frame is answered, and it alone has the file channel.
        assert.deepEqual(await rawCall(session, "plugin:window|title"), {
          ok: true,
          value: { status: 200, text: '"Tessivar By Orlenmoor"' },
        });
        assert.deepEqual(await session.execute(`return ${HANDLES};`), { bridge: true, files: true });

        // A sandboxed frame has an origin of its own ("null"): every kind of command is
        // refused, also with an Origin header forged to be the app's.
        await addFrame(session, "foreign", { sandbox: "allow-scripts", srcdoc: "<p>foreign</p>" });
        await session.enterFrame("#foreign");
        try {
          assert.deepEqual(await rawCall(session, "plugin:window|title"), refusal("plugin:window|title"));
          assert.deepEqual(await rawCall(session, "get_session_uuid"), refusal("get_session_uuid"));
          assert.deepEqual(
            await rawCall(
              session,
              "plugin:fs|write_text_file",
              { path: probe },
              { Origin: "tessivar://localhost" },
            ),
            refusal("plugin:fs|write_text_file"),
          );
          assert.deepEqual(await session.execute(`return ${HANDLES};`), { bridge: false, files: false });
        } finally {
          await session.leaveFrame();
        }

        // data:, srcdoc and remote frames never run a script of their own, and have no bridge
        // and no file channel; nor has a frame showing the app's own page.
        const marker = "<script>document.title = 'frame ran';</script>";
        await addFrame(session, "data", { src: `data:text/html,${encodeURIComponent(marker)}` });
        await addFrame(session, "srcdoc", { srcdoc: marker });
        await addFrame(session, "remote", { src: remote.url });
        await addFrame(session, "app", { src: "tessivar://localhost/" });

        // A second window is never opened, neither for the app's pages nor for others.
        const opened = await session.execute(
          "return [window.open('tessivar://localhost/'), window.open(arguments[0])].map((w) => w === null);",
          [remote.url],
        );
        assert.deepEqual(opened, [true, true]);

        await settle(session);
        for (const id of ["data", "srcdoc", "remote"]) {
          const state = await frameState(session, id);
          assert.equal(state.ran, false, `${id} frame ran its script at ${state.href}`);
          assert.equal(state.bridge, false, `${id} frame has the bridge`);
          assert.equal(state.files, false, `${id} frame has the file channel`);
          assert.doesNotMatch(state.href, /^(data:|http:)/, `${id} frame loaded ${state.href}`);
        }
        const app = await frameState(session, "app");
        assert.deepEqual([app.bridge, app.files], [false, false], `a frame at ${app.href} has a handle`);
        assert.deepEqual(remote.requests, [], "the remote page was requested");
        assert.deepEqual(await session.windowHandles().then((handles) => handles.length), 1);
        assert.equal(existsSync(probe), false);
      }),
  },
  {
    name: "navigation away from the app's origin is refused and calls after it answer only the app",
    run: () =>
      withApp(async (session, remote) => {
        const start = await session.url();
        assert.match(start, /^tessivar:\/\/localhost\//);

        await session.execute("location.href = arguments[0];", [remote.url]);
        await settle(session);
        await session.execute("location.href = 'data:text/html,<p>away</p>';");
        await settle(session);

        assert.equal(await session.url(), start);
        assert.deepEqual(remote.requests, [], "the remote page was requested");
        assert.deepEqual(await session.invoke("plugin:window|title"), {
          ok: true,
          value: "Tessivar By Orlenmoor",
        });

        // Nor can a script blank the window once the app is shown.
        await session.execute("location.href = 'about:blank';");
        await settle(session);
        assert.equal(await session.url(), start);
        assert.deepEqual(await session.execute(`return ${HANDLES};`), { bridge: true, files: true });
      }),
  },
];
