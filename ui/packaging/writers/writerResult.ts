import type { StoreShell } from "@/lib/ports";
import type { CheckResult } from "@/model/types";

/** A log writer of the store (`addError`, `addInfo`): the message, then values rendered after it. */
export type LogWriter = (message: string, ...values: unknown[]) => void;

/** The store's `setPackagingError`. */
export type PackagingErrorSetter = (value: boolean) => void;

/** What the writers reach of the desktop shell: the packaging run hands them its own. */
export type WriterShell = Pick<StoreShell, "isDesktopShell" | "appDataDir" | "files" | "invoke">;

/** What every writer is handed besides the project. */
export interface WriterContext {
  shell: WriterShell;
  addError: LogWriter;
  addInfo: LogWriter;
  setPackagingError: PackagingErrorSetter;
  /** The package is built without the pre-packaging checks: missing data is skipped. */
  unfinished: boolean;
}

export const WRITER_SUCCESS: Readonly<CheckResult> = Object.freeze({ success: true });

/** A failed writer result; `message` is a text key or a literal text. */
export function writerFailure(message: string, type?: string): CheckResult {
  return type === undefined ? { success: false, message } : { success: false, message, type };
}

/** "[packaging] [<writer>] → <step>", the form of every progress line. */
export function progress(writer: string, step: string): string {
  return `[packaging] [${writer}] → ${step}`;
}
