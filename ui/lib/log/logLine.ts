import { LogLevel as NativeLogLevel } from "@/ipc/log";

/** The levels the log manager writes, with their names in the daily file. */
export type LogLevel = "debug" | "info" | "warn" | "error";

// The native level numbers live beside the log plugin's wrapper; the log manager never uses Trace.
export { NativeLogLevel };

export const nativeLevelOf: Record<LogLevel, NativeLogLevel> = {
  debug: NativeLogLevel.Debug,
  info: NativeLogLevel.Info,
  warn: NativeLogLevel.Warn,
  error: NativeLogLevel.Error,
};

/** The folder under the local application data folder that holds the daily files. */
export const LOG_FOLDER = "logs";

/** Name of the daily file for a moment: its UTC date, "2026-03-01.log". */
export function dailyLogFileName(time: number): string {
  return `${new Date(time).toISOString().slice(0, 10)}.log`;
}

/** One line of the daily file: "[2026-03-01T09:15:02.123Z] [INFO] text" and a line feed. */
export function formatLogLine(time: number, level: LogLevel, text: string): string {
  return `[${new Date(time).toISOString()}] [${level.toUpperCase()}] ${text}\n`;
}
