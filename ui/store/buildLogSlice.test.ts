import { LogManager } from "@/lib/log/LogManager";
import { formatOutputLogs } from "./buildLogSlice";
import { useAppStore } from "./index";

describe("build log slice", () => {
  beforeEach(() => {
    for (const level of ["debug", "info", "warn", "error"] as const) {
      vi.spyOn(LogManager, level).mockResolvedValue(undefined);
    }
    useAppStore.getState().setOutputLogs([]);
  });
  afterEach(() => vi.restoreAllMocks());

  const messages = () => useAppStore.getState().outputLogs.map((entry) => [entry.type, entry.message]);

  it("logs through the log manager and keeps a typed entry", () => {
    const { addError, addInfo, addWarn, addDebug } = useAppStore.getState();
    addInfo("[packaging] [finish] → Zip", "a.zip", 3);
    addError("[import] → failed");
    addWarn("w");
    addDebug("d", { k: 1 });
    expect(LogManager.info).toHaveBeenCalledWith("[packaging] [finish] → Zip", "a.zip", 3);
    expect(LogManager.error).toHaveBeenCalledWith("[import] → failed");
    expect(messages()).toEqual([
      ["INFO", '[INFO] [packaging] [finish] → Zip "a.zip" 3'],
      ["ERROR", "[ERROR] [import] → failed"],
      ["WARN", "[WARN] w"],
      ["DEBUG", '[DEBUG] d {\n  "k": 1\n}'],
    ]);
    expect(useAppStore.getState().outputLogs[0]?.date).toBeInstanceOf(Date);
  });

  it.each(["INFO", "ERROR", "WARN", "DEBUG"])("addLogByType dispatches %s", (type) => {
    useAppStore.getState().addLogByType(type, "m");
    expect(messages()).toEqual([[type, `[${type}] m`]]);
  });

  it.each(["TRACE", "info", "toString"])("addLogByType ignores %s", (type) => {
    useAppStore.getState().addLogByType(type, "m");
    expect(messages()).toEqual([]);
    expect(LogManager.info).not.toHaveBeenCalled();
  });

  it("times a task between START and END lines", async () => {
    const now = vi.spyOn(performance, "now");
    now.mockReturnValueOnce(1000).mockReturnValueOnce(1000 + 62_345.5);
    const result = await useAppStore
      .getState()
      .executePerformanceTest("INFO", "[pack] Zip", async () => "done");
    expect(result).toBe("done");
    expect(messages()).toEqual([
      ["INFO", "[INFO] [pack] Zip [START]"],
      ["INFO", "[INFO] [pack] Zip [END] 1m : 2s : 345.5ms"],
    ]);
  });

  it("passes a failed task's error on without an END line", async () => {
    const run = useAppStore
      .getState()
      .executePerformanceTest("WARN", "job", () => Promise.reject(new Error("no")));
    await expect(run).rejects.toThrow("no");
    expect(messages()).toEqual([["WARN", "[WARN] job [START]"]]);
  });

  it("setOutputLogs replaces the list", () => {
    useAppStore.getState().addInfo("x");
    useAppStore.getState().setOutputLogs([]);
    expect(messages()).toEqual([]);
  });
});

describe("formatOutputLogs", () => {
  it("writes one dated line per entry, joined by LF with none at the end", () => {
    const date = new Date(2026, 0, 2, 3, 4, 5);
    const text = formatOutputLogs([
      { type: "INFO", message: "[INFO] one", date },
      { type: "ERROR", message: "[ERROR] two", date },
    ]);
    const day = date.toLocaleDateString();
    expect(text).toBe(`[${day}]INFO: [INFO] one\n[${day}]ERROR: [ERROR] two`);
  });
});
