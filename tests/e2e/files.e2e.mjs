import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { FILL, fill } from "./fixtures.mjs";
import { bundleForPage } from "./pageBundle.mjs";
import { startSession } from "./webdriver.mjs";

// Counts the calls that go to the shell's file channel, and those it sends back
// to the ordinary path; `calls` holds the counts, `unwatch()` puts the channel back.
const WATCH_CHANNEL = `const channel = window.__TESSIVAR_FILES__;
const calls = { read: 0, write: 0, fellBack: 0 };
const real = { read: channel?.read, write: channel?.write };
for (const name of channel ? ["read", "write"] : []) {
  channel[name] = (...callArgs) => {
    calls[name]++;
    const reject = callArgs[callArgs.length - 1];
    callArgs[callArgs.length - 1] = (message, fallBack) => {
      if (fallBack) calls.fellBack++;
      reject(message, fallBack);
    };
    return real[name].apply(channel, callArgs);
  };
}
const unwatch = () => channel && Object.assign(channel, real);`;

function sha256(bytes) {
  return createHash("sha256").update(bytes).digest("hex");
}

export const tests = [
  {
    name: "files written and read back through fs round-trip byte for byte, also 100 MB through the file channel",
    run: async () => {
      const wrappers = await bundleForPage("ui/ipc/fs.ts", "TessivarFs");
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]");
        for (const [name, size, seed] of [
          ["every-byte.bin", 256, 0],
          ["empty.bin", 0, 7],
          ["big.bin", 100 * 1024 * 1024, 42],
        ]) {
          const path = join(session.dataDir, name);
          const reply = await session.executeAsync(
            `${wrappers}; ${FILL}; ${WATCH_CHANNEL};
            try {
              const [path, size, seed] = args;
              const data = size === 256 ? Uint8Array.from({ length: 256 }, (_, i) => i) : fill(size, seed);
              await TessivarFs.writeFile(path, data);
              const back = await TessivarFs.readFile(path);
              if (back.length !== data.length) return "length " + back.length;
              for (let i = 0; i < data.length; i++) if (back[i] !== data[i]) return "differs at " + i;
              return { same: true, calls };
            } finally {
              unwatch();
            }`,
            [path, size, seed],
          );
          // Past the transfer size the bytes go through the file channel both ways, never the scheme.
          const large = size > 16 * 1024 * 1024;
          assert.deepEqual(
            reply,
            { ok: true, value: { same: true, calls: { read: +large, write: +large, fellBack: 0 } } },
            name,
          );
          const expected = size === 256 ? Uint8Array.from({ length: 256 }, (_, i) => i) : fill(size, seed);
          assert.equal(sha256(readFileSync(path)), sha256(expected), `${name} on disk`);
        }

        const outside = await session.executeAsync(
          `${wrappers}; await TessivarFs.readFile("/etc/hostname");`,
        );
        assert.deepEqual(outside, { ok: false, error: "forbidden path: /etc/hostname" });
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "frames never see the file channel, and large writes keep the same refusals",
    run: async () => {
      const wrappers = await bundleForPage("ui/ipc/fs.ts", "TessivarFs");
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]");
        const frames = await session.executeAsync(
          `const frame = document.createElement("iframe");
          frame.src = "tessivar://localhost/";
          await new Promise((resolve) => { frame.onload = resolve; document.body.append(frame); });
          const seen = typeof frame.contentWindow.__TESSIVAR_FILES__;
          frame.remove();
          return seen;`,
        );
        assert.deepEqual(frames, { ok: true, value: "undefined" });

        // Past the transfer size a write goes to the channel first; outside the scopes it is
        // refused there and by the ordinary path alike, and nothing is written.
        const target = "/tmp/tessivar-channel-refused.bin";
        const refused = await session.executeAsync(
          `${wrappers}; ${FILL}; await TessivarFs.writeFile(args[0], fill(20 * 1024 * 1024, 3));`,
          [target],
        );
        assert.deepEqual(refused, { ok: false, error: `forbidden path: ${target}` });
        assert.equal(existsSync(target), false);
      } finally {
        await session.close();
      }
    },
  },
];
