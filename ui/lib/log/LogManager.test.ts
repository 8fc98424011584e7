import { createLogManager, DEDUP_WINDOW, type LogManagerDeps } from "./LogManager";

const T0 = Date.UTC(2026, 2, 1, 9, 15, 2, 123);

function setup(overrides: Partial<LogManagerDeps> = {}) {
  const appends: { fileName: string; text: string }[] = [];
  const native: { level: number; message: string }[] = [];
  const reports: { message: string; values: readonly unknown[] }[] = [];
  let clock = T0;
  let pendingWrites = 0;
  const deps: LogManagerDeps = {
    file: {
      async append(fileName, text) {
        // Later calls finish sooner, so only the chain keeps them in order.
        pendingWrites++;
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, 10 - pendingWrites)));
        appends.push({ fileName, text });
      },
    },
    native: {
      async log(level, message) {
        native.push({ level, message });
      },
    },
    reporter: {
      report(message, values) {
        reports.push({ message, values });
      },
    },
    isDesktopShell: () => true,
    now: () => clock,
    attachConsoleMirror: vi.fn(),
    ...overrides,
  };
  return {
    log: createLogManager(deps),
    deps,
    appends,
    native,
    reports,
    setClock: (time: number) => (clock = time),
    lines: () => appends.map((a) => a.text),
  };
}

describe("LogManager", () => {
  it("writes the daily line and forwards the message at its native level", async () => {
    const { log, appends, native } = setup();
    await log.info("[packaging] [finish] → Zip [START]", { a: 1 });
    expect(appends).toEqual([
      {
        fileName: "2026-03-01.log",
        text: '[2026-03-01T09:15:02.123Z] [INFO] [packaging] [finish] → Zip [START] {\n  "a": 1\n}\n',
      },
    ]);
    await log.debug("d");
    await log.warn("w");
    await log.error("e");
    await vi.waitFor(() => expect(native).toHaveLength(4), { timeout: 30_000 });
    expect(native.map((n) => n.level)).toEqual([3, 2, 4, 5]);
    expect(native[0]?.message).toBe('[packaging] [finish] → Zip [START] {\n  "a": 1\n}');
  });

  it("keeps every line of overlapping calls, in call order", async () => {
    const { log, lines } = setup();
    const messages = Array.from({ length: 25 }, (_, i) => `[t] [burst] → line ${i}`);
    await Promise.all(messages.map((m, i) => (i % 2 ? log.warn(m) : log.debug(m))));
    expect(lines().map((line) => line.replace(/^\[[^\]]+\] \[\w+\] /, "").trimEnd())).toEqual(messages);
  });

  it("drops a call whose guard key is being written, but not once it is done", async () => {
    const { log, lines } = setup();
    await Promise.all([log.warn("same", 1), log.warn("same", 2)]);
    expect(lines()).toEqual(["[2026-03-01T09:15:02.123Z] [WARN] same 1\n"]);

    await log.warn("same", 2);
    expect(lines()).toHaveLength(2);

    // Debug keys include the values, so both are written.
    await Promise.all([log.debug("dbg", 1), log.debug("dbg", 2)]);
    expect(lines()).toHaveLength(4);
  });

  it("writes a line repeated within 2 seconds once", async () => {
    const { log, lines, setClock } = setup();
    await log.info("again");
    setClock(T0 + DEDUP_WINDOW - 1);
    await log.info("again");
    expect(lines()).toHaveLength(1);
    setClock(T0 + DEDUP_WINDOW);
    await log.info("again");
    expect(lines()).toHaveLength(2);
    // Another value is another line.
    await log.info("again", 1);
    expect(lines()).toHaveLength(3);
  });

  it("repeats lines whose values have no JSON text", async () => {
    const { log, lines } = setup();
    const cyclic: Record<string, unknown> = {};
    cyclic.me = cyclic;
    await log.info("cyclic", cyclic);
    await log.info("cyclic", cyclic);
    expect(lines()).toEqual([
      '[2026-03-01T09:15:02.123Z] [INFO] cyclic {\n  "me": "[Circular Reference]"\n}\n',
    ]);
  });

  it("files each line under the UTC day of its moment", async () => {
    const { log, appends, setClock } = setup();
    setClock(Date.UTC(2026, 2, 1, 23, 59, 59, 999));
    await log.info("before midnight");
    setClock(Date.UTC(2026, 2, 2, 0, 0, 0, 0));
    await log.info("after midnight");
    expect(appends.map((a) => a.fileName)).toEqual(["2026-03-01.log", "2026-03-02.log"]);
  });

  it("hands every error to the reporter, also when the line is dropped", async () => {
    const { log, reports, lines } = setup();
    const failure = new Error("x");
    await Promise.all([
      log.error("[import] [read] → failed", failure),
      log.error("[import] [read] → failed", "text"),
    ]);
    expect(reports.map((r) => r.values)).toEqual([[failure], ["text"]]);
    expect(lines()).toHaveLength(1);
  });

  it("skips files and the native log outside the desktop shell", async () => {
    const mirror = vi.fn();
    const { log, appends, native, reports } = setup({
      isDesktopShell: () => false,
      attachConsoleMirror: mirror,
    });
    await log.error("e");
    await log.info("i");
    expect(appends).toEqual([]);
    expect(native).toEqual([]);
    expect(reports).toHaveLength(1);
    expect(mirror).not.toHaveBeenCalled();
  });

  it("attaches the console mirror once", async () => {
    const { log, deps } = setup();
    await log.info("a");
    await log.info("b");
    expect(deps.attachConsoleMirror).toHaveBeenCalledTimes(1);
  });

  it("survives a failed write: console line, nothing forwarded, later lines still written", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    let fail = true;
    const written: string[] = [];
    const { log, native } = setup({
      file: {
        append: async (_name, text) => {
          if (fail) throw new Error("disk full");
          written.push(text);
        },
      },
    });
    await expect(log.info("lost")).resolves.toBeUndefined();
    expect(errors).toHaveBeenCalledWith("[LogManager] Failed to write to log file:", expect.any(Error));
    fail = false;
    await log.info("kept");
    await vi.waitFor(() => expect(native.map((n) => n.message)).toEqual(["kept"]), { timeout: 30_000 });
    expect(written).toHaveLength(1);
    errors.mockRestore();
  });

  it("writes a reporter failure to the console and the file without reporting it again", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const report = vi.fn(() => Promise.reject(new Error("relay down")));
    const { log, lines } = setup({ reporter: { report } });
    await log.error("[x] boom");
    await vi.waitFor(() => expect(lines()).toHaveLength(2), { timeout: 30_000 });
    expect(lines()[1]).toContain("[ERROR] [LogManager] Failed to send error to Sentry {");
    expect(lines()[1]).toContain('"message": "relay down"');
    expect(report).toHaveBeenCalledTimes(1);
    expect(errors).toHaveBeenCalledWith("[LogManager] Failed to send error to Sentry:", expect.any(Error));
    errors.mockRestore();
  });
});
