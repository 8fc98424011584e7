import { buildLogEntry, type OutputLog, type OutputLogType } from "@/lib/log/buildLogEntry";
import { getTime } from "@/lib/log/formatMessage";
import { LogManager } from "@/lib/log/LogManager";
import type { SliceCreator } from "./state/appState";
import type { BuildLogSlice } from "./state/buildLogState";
export type { BuildLogSlice } from "./state/buildLogState";

export type { OutputLog, OutputLogType };

type LogAction = (message: string, ...values: unknown[]) => void;

const OUTPUT_LOG_TYPES: readonly string[] = ["ERROR", "INFO", "WARN", "DEBUG"] satisfies OutputLogType[];

function isOutputLogType(type: string): type is OutputLogType {
  return OUTPUT_LOG_TYPES.includes(type);
}

export const createBuildLogSlice: SliceCreator<BuildLogSlice> = (set, get) => {
  const logAction =
    (type: OutputLogType): LogAction =>
    (message, ...values) => {
      // Looked up at call time so a test can watch the log manager.
      void LogManager[type.toLowerCase() as Lowercase<OutputLogType>](message, ...values);
      const entry = buildLogEntry(type, message, values);
      set((state) => ({ outputLogs: [...state.outputLogs, entry] }));
    };

  return {
    outputLogs: [],
    setOutputLogs: (logs) => set({ outputLogs: logs }),
    addError: logAction("ERROR"),
    addInfo: logAction("INFO"),
    addWarn: logAction("WARN"),
    addDebug: logAction("DEBUG"),
    addLogByType: (type, message, ...values) => {
      if (!isOutputLogType(type)) return;
      const action = {
        ERROR: get().addError,
        INFO: get().addInfo,
        WARN: get().addWarn,
        DEBUG: get().addDebug,
      }[type];
      action(message, ...values);
    },
    executePerformanceTest: async (type, label, task) => {
      get().addLogByType(type, `${label} [START]`);
      const start = performance.now();
      const result = await task();
      const { minutes, seconds, milliseconds } = getTime(start, performance.now());
      get().addLogByType(type, `${label} [END] ${minutes}m : ${seconds}s : ${milliseconds}ms`);
      return result;
    },
  };
};

/** The build log as copied to the clipboard: one "[date]TYPE: message" line per entry. */
export function formatOutputLogs(logs: readonly OutputLog[]): string {
  return logs.map((log) => `[${log.date.toLocaleDateString()}]${log.type}: ${log.message}`).join("\n");
}
