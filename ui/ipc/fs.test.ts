// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "./fakeBridge";
import * as fs from "./fs";

afterEach(() => {
  delete window.__TESSIVAR_SHELL__;
});

/** The raw body handed to the bridge with the n-th call. */
function bodyOf(bridge: ReturnType<typeof installFakeBridge>["bridge"], n = 0): unknown {
  return (bridge.invoke.mock.calls[n] as unknown[])[2];
}

describe("fs wrappers", () => {
  it("sends a relative path with its base folder", async () => {
    const { calls } = installFakeBridge(() => "{}");
    await expect(fs.readTextFile("settings.json", { baseDir: fs.BaseDirectory.AppData })).resolves.toBe("{}");
    expect(calls).toEqual([
      {
        command: "plugin:fs|read_text_file",
        args: { path: "settings.json", options: { baseDir: "AppData" } },
      },
    ]);
  });

  it("writes bytes as the raw body, never as a JSON number list", async () => {
    const { bridge, calls } = installFakeBridge();
    const data = new Uint8Array([0, 1, 254, 255]);
    await fs.writeFile("/data/world.mcworld", data, { append: true });
    expect(calls[0]).toEqual({
      command: "plugin:fs|write_file",
      args: { path: "/data/world.mcworld", options: { append: true } },
    });
    expect(bodyOf(bridge)).toBe(data);
  });

  it("encodes text as UTF-8 bytes", async () => {
    const { bridge } = installFakeBridge();
    await fs.writeTextFile("logs/x.log", "é✓\n", { baseDir: fs.BaseDirectory.AppLocalData, append: true });
    expect(bridge.invoke.mock.calls[0][0]).toBe("plugin:fs|write_text_file");
    expect(Array.from(bodyOf(bridge) as Uint8Array)).toEqual([0xc3, 0xa9, 0xe2, 0x9c, 0x93, 0x0a]);
  });

  it("answers the bytes the bridge returns and refuses anything else", async () => {
    const bytes = new Uint8Array(3);
    const { calls } = installFakeBridge((command) =>
      command === "plugin:fs|stat" ? { isFile: true, size: 3 } : bytes,
    );
    await expect(fs.readFile("/a")).resolves.toBe(bytes);
    expect(calls.map((call) => call.command)).toEqual(["plugin:fs|stat", "plugin:fs|read_file"]);
    expect(calls[1].args).toEqual({ path: "/a", options: {} });
    installFakeBridge((command) => (command === "plugin:fs|stat" ? { isFile: true, size: 3 } : [1, 2, 3]));
    await expect(fs.readFile("/a")).rejects.toBeInstanceOf(TypeError);
  });

  it("passes the shell's refusal through unchanged", async () => {
    const { bridge } = installFakeBridge();
    bridge.invoke.mockRejectedValueOnce("forbidden path: /home/u/notes.txt");
    await expect(fs.exists("/home/u/notes.txt")).rejects.toBe("forbidden path: /home/u/notes.txt");
  });

  it("turns stat times into dates", async () => {
    installFakeBridge(() => ({
      isFile: false,
      isDirectory: true,
      size: 4096,
      mtime: 1_700_000_000_000,
      atime: null,
    }));
    const info = await fs.stat("/data/Projects/p1");
    expect(info.isDirectory).toBe(true);
    expect(info.mtime).toEqual(new Date(1_700_000_000_000));
    expect(info.atime).toBeNull();
    expect(info.birthtime).toBeNull();
  });

  it("names every argument as the native side expects", async () => {
    const { calls } = installFakeBridge((command) =>
      command === "plugin:fs|lstat" ? { isSymlink: true } : null,
    );
    await fs.mkdir("/d/logs", { recursive: true });
    await fs.remove("/d/Projects", { recursive: true });
    await fs.readDir("/d");
    await fs.copyFile("a.jpg", "b.jpg", { fromPathBaseDir: "AppData", toPathBaseDir: "AppData" });
    await fs.rename("/d/a", "/d/b");
    await fs.truncate("/d/a", 3);
    await fs.create("/d/new.json");
    await fs.size("/d");
    await fs.lstat("/d/link");
    expect(calls).toEqual([
      { command: "plugin:fs|mkdir", args: { path: "/d/logs", options: { recursive: true } } },
      { command: "plugin:fs|remove", args: { path: "/d/Projects", options: { recursive: true } } },
      { command: "plugin:fs|read_dir", args: { path: "/d", options: {} } },
      {
        command: "plugin:fs|copy_file",
        args: {
          fromPath: "a.jpg",
          toPath: "b.jpg",
          options: { fromPathBaseDir: "AppData", toPathBaseDir: "AppData" },
        },
      },
      { command: "plugin:fs|rename", args: { oldPath: "/d/a", newPath: "/d/b", options: {} } },
      { command: "plugin:fs|truncate", args: { path: "/d/a", len: 3, options: {} } },
      { command: "plugin:fs|create", args: { path: "/d/new.json", options: {} } },
      { command: "plugin:fs|size", args: { path: "/d", options: {} } },
      { command: "plugin:fs|lstat", args: { path: "/d/link", options: {} } },
    ]);
  });
});

/** A file on the fake native side, served and written by parts as the shell does. */
function installFakeDisk(content: Uint8Array, { changesOnEveryStat = false } = {}) {
  let file = content;
  let mtime = 1;
  let inFlight = 0;
  let mostInFlight = 0;
  const parts = new Map<string, { total: number; bytes: Uint8Array; received: number }>();
  const fake = installFakeBridge(() => null);
  fake.bridge.invoke.mockImplementation(
    async (command: string, args: Record<string, unknown>, body?: Uint8Array) => {
      fake.calls.push({ command, args });
      const options = args.options as {
        offset?: number;
        length?: number;
        chunk?: { id: string; offset: number; total: number };
      };
      inFlight++;
      mostInFlight = Math.max(mostInFlight, inFlight);
      await new Promise((resolve) => setTimeout(resolve, 1));
      inFlight--;
      if (command === "plugin:fs|stat") {
        if (changesOnEveryStat) mtime++;
        return { isFile: true, size: file.length, mtime, ino: 7, dev: 1 };
      }
      if (command === "plugin:fs|read_file") {
        if (options.offset === undefined) return file;
        return file.slice(options.offset, options.offset + (options.length ?? file.length));
      }
      if (command === "plugin:fs|write_file" && options.chunk && body) {
        const { id, offset, total } = options.chunk;
        const upload = parts.get(id) ?? { total, bytes: new Uint8Array(total), received: 0 };
        parts.set(id, upload);
        upload.bytes.set(body, offset);
        upload.received += body.length;
        if (upload.received !== total) return false;
        file = upload.bytes;
        return true;
      }
      throw new Error(`unexpected ${command}`);
    },
  );
  return {
    ...fake,
    file: () => file,
    inFlight: () => inFlight,
    mostInFlight: () => mostInFlight,
  };
}

/** Byte-by-byte equality; `toEqual` is far too slow for arrays of this size. */
function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function pattern(size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31 + (i >> 16)) & 255;
  return bytes;
}

describe("large files", () => {
  // Small parts prove the same as the real size and keep the test quick on any machine.
  const chunk = 256;
  const size = chunk * 5 + 123;
  let restore: () => void = () => {};
  beforeEach(() => {
    restore = fs.setTransferSettings({ chunk, parallel: 3 });
  });
  afterEach(() => restore());

  it("reads a large file in parts, a few at a time, and puts it together in order", async () => {
    const content = pattern(size);
    const disk = installFakeDisk(content);
    const bytes = await fs.readFile("/data/world.mcworld");
    expect(sameBytes(bytes, content)).toBe(true);
    const reads = disk.calls.filter((call) => call.command === "plugin:fs|read_file");
    expect(reads.map((call) => call.args.options)).toEqual(
      [0, 1, 2, 3, 4, 5].map((n) => ({ offset: n * chunk, length: chunk })),
    );
    expect(disk.mostInFlight()).toBe(3);
  });

  it("starts over once when the file changes while it is read, then gives up", async () => {
    const disk = installFakeDisk(pattern(size));
    disk.bridge.invoke.mockImplementationOnce(async () => ({ isFile: true, size, mtime: 0, ino: 7, dev: 1 }));
    await expect(fs.readFile("/data/a.bin")).resolves.toHaveLength(size);
    expect(disk.calls.filter((call) => call.command === "plugin:fs|stat")).toHaveLength(3);

    const changing = installFakeDisk(pattern(size), { changesOnEveryStat: true });
    await expect(fs.readFile("/data/a.bin")).rejects.toThrow("changed while it was read");
    expect(changing.inFlight()).toBe(0);
  });

  it("starts no further part after one fails, and settles only when none is left on its way", async () => {
    const disk = installFakeDisk(pattern(size));
    const serve = disk.bridge.invoke.getMockImplementation();
    disk.bridge.invoke.mockImplementation(async (command: string, args: Record<string, unknown>, body) => {
      const answer = await serve?.(command, args, body);
      if ((args.options as { offset?: number }).offset === 0) throw "forbidden path: /data/a.bin";
      return answer;
    });
    await expect(fs.readFile("/data/a.bin")).rejects.toBe("forbidden path: /data/a.bin");
    expect(disk.inFlight()).toBe(0);
    // Parts 0 to 2 were on their way when part 0 failed; nothing started after it.
    expect(disk.calls.filter((call) => call.command === "plugin:fs|read_file")).toHaveLength(3);
  });

  it("writes a large file in parts of one transfer that cover it exactly", async () => {
    const content = pattern(size);
    const disk = installFakeDisk(new Uint8Array());
    await fs.writeFile("/data/world.mcworld", content);
    expect(sameBytes(disk.file(), content)).toBe(true);
    const writes = disk.calls.filter((call) => call.command === "plugin:fs|write_file");
    const chunks = writes.map(
      (call) => (call.args.options as { chunk: { id: string; offset: number; total: number } }).chunk,
    );
    expect(chunks.map((part) => part.offset)).toEqual([0, 1, 2, 3, 4, 5].map((n) => n * chunk));
    expect(new Set(chunks.map((part) => part.id)).size).toBe(1);
    expect(chunks[0].id).toMatch(/^[0-9a-f]{32}$/);
    expect(chunks.every((part) => part.total === size)).toBe(true);
    expect(disk.mostInFlight()).toBe(3);
  });

  it("fails a large write that never came together", async () => {
    installFakeBridge(() => false);
    await expect(fs.writeFile("/data/world.mcworld", pattern(size))).rejects.toThrow(
      "could not be written completely",
    );
  });

  it("sends a file of exactly one part, and any append, in one request", async () => {
    const { calls } = installFakeBridge();
    await fs.writeFile("/data/one.bin", new Uint8Array(chunk));
    await fs.writeFile("/data/log.txt", new Uint8Array(size), { append: true });
    expect(calls).toEqual([
      { command: "plugin:fs|write_file", args: { path: "/data/one.bin", options: {} } },
      { command: "plugin:fs|write_file", args: { path: "/data/log.txt", options: { append: true } } },
    ]);
  });

  it("keeps the real part size unless told otherwise, and refuses settings that cannot work", () => {
    restore();
    expect(fs.transferSettings()).toEqual(fs.defaultTransfer);
    expect(fs.defaultTransfer.chunk).toBe(16 * 1024 * 1024);
    expect(() => fs.setTransferSettings({ chunk: 0 })).toThrow(RangeError);
    expect(() => fs.setTransferSettings({ parallel: 1.5 })).toThrow(RangeError);
    expect(fs.transferSettings()).toEqual(fs.defaultTransfer);
  });
});
