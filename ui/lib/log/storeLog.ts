/** One line to the build log, with values formatted after it. */
export type LogAction = (message: string, ...values: unknown[]) => void;

/** The build-log actions a state may carry; a state without them logs to the console. */
export interface BuildLogActions {
  addError: LogAction;
  addInfo: LogAction;
  addWarn: LogAction;
  addDebug: LogAction;
}

type Level = "error" | "info" | "warn" | "debug";

const ACTION: Record<Level, keyof BuildLogActions> = {
  error: "addError",
  info: "addInfo",
  warn: "addWarn",
  debug: "addDebug",
};

export interface StoreLog {
  error: LogAction;
  info: LogAction;
  warn: LogAction;
  debug: LogAction;
}

/** Logs through the build-log actions of the state, or the console while they are missing. */
export function storeLog(get: () => Partial<BuildLogActions>): StoreLog {
  const write =
    (level: Level) =>
    (message: string, ...values: unknown[]): void => {
      const action = get()[ACTION[level]];
      if (typeof action === "function") {
        action(message, ...values);
        return;
      }
      console[level](message, ...values);
    };
  return { error: write("error"), info: write("info"), warn: write("warn"), debug: write("debug") };
}
