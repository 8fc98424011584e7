import { errorText } from "@/lib/error/RunError";

/** Why a save of the project failed, in the terms a creator can act on. */
export type SaveFailureKind = "diskFull" | "notWritable" | "sessionNotLoaded" | "other";

/**
 * A save that could not rewrite this run's session record, since the record
 * was never read; the message says why it could not be.
 */
export class SessionNotLoadedError extends Error {
  override name = "SessionNotLoadedError";
}

// The system's words (strerror) inside the native error text.
const KINDS: readonly (readonly [string, SaveFailureKind])[] = [
  ["no space left on device", "diskFull"],
  ["disk quota exceeded", "diskFull"],
  ["file too large", "diskFull"],
  ["permission denied", "notWritable"],
  ["operation not permitted", "notWritable"],
  ["read-only file system", "notWritable"],
];

export function saveFailureKind(error: unknown): SaveFailureKind {
  const text = errorText(error).toLowerCase();
  const kind = KINDS.find(([words]) => text.includes(words))?.[1];
  if (kind) return kind;
  return error instanceof SessionNotLoadedError ? "sessionNotLoaded" : "other";
}

/** The text key of the message shown for a failed save. */
export function saveFailureKey(error: unknown): string {
  return `project.saveFailed.${saveFailureKind(error)}`;
}
