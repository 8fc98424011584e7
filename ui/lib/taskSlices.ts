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

/** How many names are sorted at once before the sorted runs are merged. */
const SORT_RUN = 2048;

/**
 * `values` sorted as `Array.prototype.sort` sorts strings (by UTF-16 code
 * units), giving way whenever a slice has run its budget: runs of a few
 * thousand are sorted at once, then merged. One sort of 60,000 paths held the
 * page for 100 to 200 ms.
 */
export async function sortInSlices(values: readonly string[], slice = taskSlicer()): Promise<string[]> {
  let runs: string[][] = [];
  for (let start = 0; start < values.length; start += SORT_RUN) {
    runs.push(values.slice(start, start + SORT_RUN).sort());
    const pause = slice();
    if (pause) await pause;
  }
  while (runs.length > 1) {
    const merged: string[][] = [];
    for (let index = 0; index < runs.length; index += 2) {
      const next = runs[index + 1];
      merged.push(next ? await merge(runs[index], next, slice) : runs[index]);
    }
    runs = merged;
  }
  return runs[0] ?? [];
}

async function merge(first: string[], second: string[], slice: () => Promise<void> | undefined) {
  const merged: string[] = [];
  let i = 0;
  let j = 0;
  while (i < first.length && j < second.length) {
    merged.push(second[j] < first[i] ? second[j++] : first[i++]);
    if (merged.length % 1024 === 0) {
      const pause = slice();
      if (pause) await pause;
    }
  }
  for (; i < first.length; i++) merged.push(first[i]);
  for (; j < second.length; j++) merged.push(second[j]);
  return merged;
}
