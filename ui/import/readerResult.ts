/** What every part reader and import action answers. */
export interface ReaderResult<T> {
  /** The part record, or null on failure. */
  response: T | null;
  error: boolean;
  /** Empty on success, else the failure's message. */
  error_message: string;
}

export function readerSuccess<T>(response: T): ReaderResult<T> {
  return { response, error: false, error_message: "" };
}

export function readerFailure<T>(message: string): ReaderResult<T> {
  return { response: null, error: true, error_message: message };
}

/** The message of a thrown value, "Unknown error" when it carries none. */
export function failureMessage(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return "Unknown error";
}
