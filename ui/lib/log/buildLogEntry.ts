import { formatMessage } from "./formatMessage";

export type OutputLogType = "ERROR" | "INFO" | "WARN" | "DEBUG";

/** One entry of the in-app build log shown by the package page. */
export interface OutputLog {
  type: OutputLogType;
  /** The type in brackets, a blank, then the formatted message. */
  message: string;
  date: Date;
}

/** The build-log entry of a message and the values rendered after it. */
export function buildLogEntry(type: OutputLogType, message: string, values: readonly unknown[]): OutputLog {
  return { type, message: `[${type}] ${formatMessage(message, values)}`, date: new Date() };
}
