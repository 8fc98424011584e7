// FIXME: Temporary adapter to store members that later work adds:
// `packageProject` (packaging). Each accessor
// reads the store loosely so the wizard builds before they land; replace it
// with the real member, then delete this file.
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
