// FIXME: Temporary adapter to store members that later work adds:
// `packageProject` (packaging) and the pre-packaging checks. Each accessor
// reads the store loosely so the wizard builds before they land; replace it
// with the real member, then delete this file.
import type { AppState } from "./types";
import type { Project } from "./model/types";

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

/**
 * Whether the pre-packaging check of a wizard step passes on the open project.
 * Until the checks are wired in every step counts as failing, as the package
 * step always does.
 */
export function checkStep(_title: string, _project: Project): boolean {
  return false;
}
