/**
 * How one of the program's long runs (packaging a project, importing a pack)
 * stops: the step that cannot go on throws a `RunError`, and whoever ends
 * the run shows it. Foreign errors (a file call, a command) travel as the
 * `cause` of the run's own error, so the whole story stays in one chain.
 */

export interface RunErrorOptions extends ErrorOptions {
  /** What the user is shown, already in their language. */
  userMessage?: string;
  /** The fixed id of the toast that shows it: the same situation shown again replaces its toast. */
  toastId?: string;
}

/**
 * A run that stopped. `message` is the run's own account for the build log
 * (e.g. "Error while packaging world Pack"); `userMessage` is what the user
 * reads. A run error without a user message has nothing more to tell than
 * that the run stopped and why: the text of its chain (`errorChainText`).
 */
export class RunError extends Error {
  override name = "RunError";
  readonly userMessage: string | undefined;
  readonly toastId: string | undefined;

  constructor(message: string, options: RunErrorOptions = {}) {
    const { userMessage, toastId, ...errorOptions } = options;
    super(message, errorOptions);
    this.userMessage = userMessage;
    this.toastId = toastId;
  }
}

/** The error's own message, or the thrown value as text. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The error's message followed by those of its causes, joined by ": ". */
export function errorChainText(error: unknown): string {
  const texts: string[] = [];
  for (let cause: unknown = error; cause !== undefined;) {
    texts.push(errorText(cause));
    cause = cause instanceof Error ? cause.cause : undefined;
  }
  return texts.join(": ");
}

/** The first run error of the error and its causes that carries a message for the user. */
export function toldRunError(error: unknown): RunError | undefined {
  for (let cause = error; cause instanceof Error; cause = cause.cause) {
    if (cause instanceof RunError && cause.userMessage !== undefined) return cause;
  }
  return undefined;
}

// The system's words for a full disk (ENOSPC, EDQUOT), as the native side answers them.
const DISK_FULL = /no space left on device|disk quota exceeded/i;

/** Whether the error or one of its causes says the disk is full. */
export function isDiskFull(error: unknown): boolean {
  return DISK_FULL.test(errorChainText(error));
}
