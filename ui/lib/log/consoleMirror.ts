import { onLogRecord } from "@/ipc/log";
import { NativeLogLevel } from "./logLine";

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
  onLogRecord((record) => {
    if (typeof record?.message !== "string") return;
    consoleMethodFor(record.level)(stripTerminalColours(record.message));
  }).catch((error: unknown) => {
    console.warn("[LogManager] Console mirror not attached:", error);
  });
}
