import { afterEach, describe, expect, it } from "vitest";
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
    installFakeBridge(() => bytes);
    await expect(fs.readFile("/a")).resolves.toBe(bytes);
    installFakeBridge(() => [1, 2, 3]);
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
