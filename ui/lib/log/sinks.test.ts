// @vitest-environment jsdom
import { installFakeBridge } from "@/ipc/fakeBridge";
import { createLogFileSink, ipcLogFileSink, ipcNativeLogSink, type LogFolderAccess } from "./sinks";

describe("createLogFileSink", () => {
  function fakeAccess() {
    const folders = new Set<string>();
    const files = new Map<string, string>();
    const access: LogFolderAccess & { failNext: boolean } = {
      failNext: false,
      localDataDir: async () => "/data",
      join: async (...parts) => parts.join("/"),
      exists: vi.fn(async (path: string) => folders.has(path)),
      mkdirAll: vi.fn(async (path: string) => void folders.add(path)),
      appendText: async (path, text) => {
        if (access.failNext) {
          access.failNext = false;
          folders.clear();
          throw new Error("gone");
        }
        files.set(path, (files.get(path) ?? "") + text);
      },
    };
    return { access, files };
  }

  it("creates the logs folder once and appends to the day's file", async () => {
    const { access, files } = fakeAccess();
    const sink = createLogFileSink(access);
    await sink.append("2026-03-01.log", "a\n");
    await sink.append("2026-03-01.log", "b\n");
    expect(files.get("/data/logs/2026-03-01.log")).toBe("a\nb\n");
    expect(access.mkdirAll).toHaveBeenCalledTimes(1);
    expect(access.exists).toHaveBeenCalledTimes(1);
  });

  it("checks the folder again after a failed append", async () => {
    const { access, files } = fakeAccess();
    const sink = createLogFileSink(access);
    await sink.append("d.log", "a\n");
    access.failNext = true;
    await expect(sink.append("d.log", "b\n")).rejects.toThrow("gone");
    await sink.append("d.log", "c\n");
    expect(access.mkdirAll).toHaveBeenCalledTimes(2);
    expect(files.get("/data/logs/d.log")).toBe("a\nc\n");
  });
});

describe("shell sinks", () => {
  it("append through the file-system plugin and log through the log plugin", async () => {
    const { calls, bridge, uninstall } = installFakeBridge((command, args) => {
      if (command === "plugin:path|resolve_directory") return "/home/u/.local/share/TessivarByOrlenmoor";
      if (command === "plugin:path|join") return (args.paths as string[]).join("/");
      if (command === "plugin:fs|exists") return false;
      return null;
    });
    try {
      await ipcLogFileSink.append("2026-03-01.log", "line\n");
      await ipcNativeLogSink.log(4, "careful");
    } finally {
      uninstall();
    }
    const folder = "/home/u/.local/share/TessivarByOrlenmoor/logs";
    expect(calls.find((c) => c.command === "plugin:fs|mkdir")?.args).toEqual({
      path: folder,
      options: { recursive: true },
    });
    const write = bridge.invoke.mock.calls.find(([command]) => command === "plugin:fs|write_text_file") as
      unknown[] | undefined;
    expect(write?.[1]).toEqual({ path: `${folder}/2026-03-01.log`, options: { append: true, create: true } });
    expect(new TextDecoder().decode(write?.[2] as Uint8Array)).toBe("line\n");
    expect(calls.find((c) => c.command === "plugin:log|log")?.args).toMatchObject({
      level: 4,
      message: "careful",
    });
  });
});
