/**
 * Long loops on the page's one thread hand it back now and then, so that the
 * window keeps drawing frames while thousands of names or lists are handled.
 */

/** Milliseconds of work after which a slice gives way. */
export const SLICE_MS = 12;

/** Gives the event loop a turn: timers, input and a due frame run before the work goes on. */
export function nextTask(): Promise<void> {
  return new Promise((resume) => setTimeout(resume, 0));
}

/**
 * A check to call between steps of a long loop: it resolves at once while
 * the current slice is young, and after a turn of the event loop once the
 * slice has run `budgetMs`.
 */
export function taskSlicer(
  budgetMs = SLICE_MS,
  now: () => number = () => performance.now(),
): () => Promise<void> | undefined {
  let started = now();
  return () => {
    if (now() - started < budgetMs) return undefined;
    return nextTask().then(() => {
      started = now();
    });
  };
}
