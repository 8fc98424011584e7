import type { AppState } from "./types";

/**
 * Actions of the other slices that the project, settings and session
 * actions call. Each is looked up when needed, so a slice that is not in the
 * store (or a test store without it) is simply skipped.
 */
export interface PeerActions {
  addError(message: string, ...values: unknown[]): void;
  addInfo(message: string, ...values: unknown[]): void;
  addWarn(message: string, ...values: unknown[]): void;
  addDebug(message: string, ...values: unknown[]): void;
  changeLanguage(code: string, save?: boolean): Promise<void>;
  isLanguageLoaded: boolean;
  resetImport(): void;
  /** The text of a dictionary key, placeholders filled. */
  t(key: string, values?: Record<string, string>): string;
}

export function peers(state: AppState): Partial<PeerActions> {
  return state as unknown as Partial<PeerActions>;
}

type Level = "error" | "info" | "warn" | "debug";

const ACTION: Record<Level, "addError" | "addInfo" | "addWarn" | "addDebug"> = {
  error: "addError",
  info: "addInfo",
  warn: "addWarn",
  debug: "addDebug",
};

export interface StoreLog {
  error(message: string, ...values: unknown[]): void;
  info(message: string, ...values: unknown[]): void;
  warn(message: string, ...values: unknown[]): void;
  debug(message: string, ...values: unknown[]): void;
}

/** Logs through the build-log actions of the store, or the console while they are missing. */
export function storeLog(get: () => AppState): StoreLog {
  const write =
    (level: Level) =>
    (message: string, ...values: unknown[]): void => {
      const action = peers(get())[ACTION[level]];
      if (typeof action === "function") {
        action(message, ...values);
        return;
      }
      console[level](message, ...values);
    };
  return { error: write("error"), info: write("info"), warn: write("warn"), debug: write("debug") };
}
