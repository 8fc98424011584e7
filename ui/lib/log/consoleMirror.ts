import { listen } from "@/ipc/core";
import { NativeLogLevel } from "./logLine";

/** A record of the native log as its event carries it. */
interface NativeLogRecord {
  level: number;
  message: string;
}

// Built from the character code: a control character in a pattern literal trips the linter.
const TERMINAL_COLOUR = new RegExp(`${String.fromCharCode(27)}\\[[0-9;]*m`, "g");

export function stripTerminalColours(text: string): string {
  return text.replace(TERMINAL_COLOUR, "");
}

function consoleMethodFor(level: number): (...data: unknown[]) => void {
  switch (level) {
    case NativeLogLevel.Trace:
    case NativeLogLevel.Debug:
      return console.debug;
    case NativeLogLevel.Warn:
      return console.warn;
    case NativeLogLevel.Error:
      return console.error;
    default:
      return console.info;
  }
}

/** Copies each native log record to the page console at its level. */
export function attachConsoleMirror(): void {
  listen<NativeLogRecord>("log://log", ({ payload }) => {
    if (typeof payload?.message !== "string") return;
    consoleMethodFor(payload.level)(stripTerminalColours(payload.message));
  }).catch((error: unknown) => {
    console.warn("[LogManager] Console mirror not attached:", error);
  });
}
