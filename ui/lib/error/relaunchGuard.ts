/**
 * Keeps a render failure from relaunching the program in a loop: a failure that
 * comes soon after a relaunch shows the error page instead. The time survives the
 * relaunch in local storage (session storage does not outlive the process).
 */

export const LAST_RELAUNCH_KEY = "last-relaunch";

/** A failure within this many milliseconds after a relaunch does not relaunch again. */
export const RELAUNCH_GUARD_MS = 60_000;

type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

function defaultStorage(): KeyValueStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Storage can be switched off; the guard then errs on the side of no relaunch.
    return null;
  }
}

/** True when no relaunch happened within the guard window before `now`. */
export function relaunchAllowed(now: number, storage: KeyValueStorage | null = defaultStorage()): boolean {
  if (!storage) return false;
  try {
    const stored = storage.getItem(LAST_RELAUNCH_KEY);
    if (stored === null) return true;
    const last = Number(stored);
    // A time in the future (the clock was set back) counts as recent.
    return !Number.isFinite(last) || now - last >= RELAUNCH_GUARD_MS;
  } catch {
    return false;
  }
}

export function rememberRelaunch(now: number, storage: KeyValueStorage | null = defaultStorage()): void {
  try {
    storage?.setItem(LAST_RELAUNCH_KEY, String(now));
  } catch {
    // Without storage relaunchAllowed already says no.
  }
}
