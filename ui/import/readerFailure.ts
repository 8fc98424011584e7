import { RunError } from "@/lib/error/RunError";

/** The message of a thrown value, "Unknown error" when it carries none. */
export function failureMessage(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return "Unknown error";
}

/** How a part reader stops: the failure's message, the thrown value as its cause. */
export function readerFailure(error: unknown): RunError {
  return error instanceof RunError ? error : new RunError(failureMessage(error), { cause: error });
}
