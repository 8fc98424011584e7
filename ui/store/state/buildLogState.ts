import type { LogAction } from "@/lib/log/storeLog";
import type { OutputLog } from "@/lib/log/buildLogEntry";

export interface BuildLogSlice {
  outputLogs: OutputLog[];
  setOutputLogs: (logs: OutputLog[]) => void;
  addError: LogAction;
  addInfo: LogAction;
  addWarn: LogAction;
  addDebug: LogAction;
  /** Dispatches "INFO", "ERROR", "WARN" and "DEBUG"; any other type does nothing. */
  addLogByType: (type: string, message: string, ...values: unknown[]) => void;
  /** Logs `label [START]`, runs the task and logs `label [END] …` with the elapsed time. */
  executePerformanceTest: <T>(type: string, label: string, task: () => Promise<T> | T) => Promise<T>;
}
