// FIXME: Temporary adapters to store members that later work adds:
// `packageProject` (packaging) and `checkForUpdates` (the manual update
// check). The accessors read the store loosely so their callers build before
// they land; replace them with the real members, then delete this file.
import type { AppState } from "./types";

interface PendingState {
  packageProject?: (ignoreChecks?: boolean) => Promise<unknown>;
}

function pending(state: AppState): PendingState {
  return state as unknown as PendingState;
}

/** Packages whatever the open project holds, skipping the checks. */
export async function packageUnfinishedProject(state: AppState): Promise<void> {
  await pending(state).packageProject?.(true);
}

interface PendingUpdates {
  checkForUpdates?: () => Promise<unknown>;
}

/** The manual update check; a failure is left to the page-wide rejection listener. */
export async function runManualUpdateCheck(state: AppState): Promise<void> {
  await (state as unknown as PendingUpdates).checkForUpdates?.();
}
