/** The native log (plugin "log"): records from the page, and the native records' event. */
import { invoke, listen, type UnlistenFn } from "./core";

/** The level numbers the native log expects. */
export const LogLevel = {
  Trace: 1,
  Debug: 2,
  Info: 3,
  Warn: 4,
  Error: 5,
} as const;
export type LogLevel = (typeof LogLevel)[keyof typeof LogLevel];

export interface LogOptions {
  /** Where the record comes from; the page's path by default. */
  location?: string;
}

function pageLocation(): string | undefined {
  return typeof window === "undefined" ? undefined : window.location.pathname;
}

/**
 * Writes one record to the native log. Records below Info are dropped there;
 * the native side stores them under the target "webview:" + the location.
 */
export async function log(level: LogLevel, message: string, options: LogOptions = {}): Promise<void> {
  const location = options.location ?? pageLocation();
  await invoke("plugin:log|log", location === undefined ? { level, message } : { level, message, location });
}

export const trace = (message: string, options?: LogOptions) => log(LogLevel.Trace, message, options);
export const debug = (message: string, options?: LogOptions) => log(LogLevel.Debug, message, options);
export const info = (message: string, options?: LogOptions) => log(LogLevel.Info, message, options);
export const warn = (message: string, options?: LogOptions) => log(LogLevel.Warn, message, options);
export const error = (message: string, options?: LogOptions) => log(LogLevel.Error, message, options);

/** A native record as the event "log://log" carries it. */
export interface LogRecord {
  level: LogLevel;
  message: string;
}

/**
 * Listens for native records sent to the page. The native log sends none to
 * the page today, so this only prepares a console mirror for when it does.
 */
export function onLogRecord(handler: (record: LogRecord) => void): Promise<UnlistenFn> {
  return listen<LogRecord>("log://log", (event) => handler(event.payload));
}
