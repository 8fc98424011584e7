import { isDesktopShell } from "@/ipc/core";
import { reportError } from "@/lib/error/errorReport";
import { attachConsoleMirror } from "./consoleMirror";
import { formatMessage } from "./formatMessage";
import { dailyLogFileName, formatLogLine, nativeLevelOf, type LogLevel } from "./logLine";
import { ipcLogFileSink, ipcNativeLogSink, type LogFileSink, type NativeLogSink } from "./sinks";

/** The page-side error reporter. May throw or reject; the log manager catches both. */
export interface ErrorReportSink {
  report(message: string, values: readonly unknown[]): void | Promise<void>;
}

export interface LogManagerDeps {
  file: LogFileSink;
  native: NativeLogSink;
  reporter: ErrorReportSink;
  isDesktopShell(): boolean;
  now(): number;
  /** Copies native log records to the page console; called once, on the first call in the shell. */
  attachConsoleMirror(): void;
}

type LogOperation = (message: string, ...values: unknown[]) => Promise<void>;

/**
 * The one logging module of the user interface. Calls never reject and callers
 * need not wait for them.
 */
export interface LogManager {
  debug: LogOperation;
  info: LogOperation;
  warn: LogOperation;
  error: LogOperation;
}

/** A line repeated within this many milliseconds is written once. */
export const DEDUP_WINDOW = 2000;
const PRUNE_THRESHOLD = 200;

function valuesKey(values: readonly unknown[]): string {
  try {
    return JSON.stringify(values);
  } catch {
    // Cyclic or big-integer values have no JSON text; their formatted form stands in.
    return formatMessage("", values);
  }
}

export function createLogManager(deps: LogManagerDeps): LogManager {
  const inProgress = new Set<string>();
  const lastLogs = new Map<string, number>();
  let consoleMirrorAttached = false;
  let nativeFailureShown = false;
  // One chain per destination keeps lines in call order while calls overlap.
  let fileChain: Promise<unknown> = Promise.resolve();
  let nativeChain: Promise<unknown> = Promise.resolve();

  function appendLine(time: number, level: LogLevel, text: string): Promise<boolean> {
    const fileName = dailyLogFileName(time);
    const line = formatLogLine(time, level, text);
    const written = fileChain
      .then(() => deps.file.append(fileName, line))
      .then(
        () => true,
        (error: unknown) => {
          console.error("[LogManager] Failed to write to log file:", error);
          return false;
        },
      );
    fileChain = written;
    return written;
  }

  function forwardToNative(level: LogLevel, text: string): void {
    nativeChain = nativeChain
      .then(() => deps.native.log(nativeLevelOf[level], text))
      .catch((error: unknown) => {
        // Once is enough: a missing log plugin would otherwise echo every line.
        if (nativeFailureShown) return;
        nativeFailureShown = true;
        console.error("[LogManager] Failed to forward to the native log:", error);
      });
  }

  function handOverReport(message: string, values: readonly unknown[]): void {
    const failed = (error: unknown) => {
      console.error("[LogManager] Failed to send error to Sentry:", error);
      // Written straight to the file: going through `error` again could report the failure forever.
      if (deps.isDesktopShell()) {
        void appendLine(
          deps.now(),
          "error",
          formatMessage("[LogManager] Failed to send error to Sentry", [error]),
        );
      }
    };
    try {
      const pending = deps.reporter.report(message, values);
      if (pending) pending.catch(failed);
    } catch (error) {
      failed(error);
    }
  }

  function isRepeat(key: string, now: number): boolean {
    const last = lastLogs.get(key);
    if (last !== undefined && now - last < DEDUP_WINDOW) return true;
    lastLogs.set(key, now);
    if (lastLogs.size > PRUNE_THRESHOLD) {
      for (const [stored, time] of lastLogs) {
        if (time < now - 2 * DEDUP_WINDOW) lastLogs.delete(stored);
      }
    }
    return false;
  }

  async function write(level: LogLevel, message: string, values: unknown[]): Promise<void> {
    if (level === "error") handOverReport(message, values);

    const guardKey = level === "debug" ? `debug-${message}-${valuesKey(values)}` : `${level}-${message}`;
    if (inProgress.has(guardKey)) return;
    inProgress.add(guardKey);
    try {
      const inShell = deps.isDesktopShell();
      if (inShell && !consoleMirrorAttached) {
        consoleMirrorAttached = true;
        deps.attachConsoleMirror();
      }
      const now = deps.now();
      if (isRepeat(`${level}-${message}-${valuesKey(values)}`, now)) return;
      if (!inShell) return;

      // Formatted now, so the line shows the values as they were at the call.
      const text = formatMessage(message, values);
      if (await appendLine(now, level, text)) forwardToNative(level, text);
    } catch (error) {
      console.error("[LogManager] Failed to write to log file:", error);
    } finally {
      inProgress.delete(guardKey);
    }
  }

  return {
    debug: (message, ...values) => write("debug", message, values),
    info: (message, ...values) => write("info", message, values),
    warn: (message, ...values) => write("warn", message, values),
    error: (message, ...values) => write("error", message, values),
  };
}

/** The page's log manager. */
export const LogManager: LogManager = createLogManager({
  file: ipcLogFileSink,
  native: ipcNativeLogSink,
  reporter: { report: reportError },
  isDesktopShell,
  now: () => Date.now(),
  attachConsoleMirror,
});
