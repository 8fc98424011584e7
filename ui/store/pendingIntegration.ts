// FIXME: Temporary adapters to store members that later work adds:
// `packageProject` (packaging) and the update flags and checks (updates). The
// accessors read the store loosely so the callers build before those land;
// replace them with the real members, then delete this file.
import type { AppState } from "./types";

interface PendingState {
  packageProject?: (ignoreChecks?: boolean) => Promise<unknown>;
  /** A newer version than the running one is known. */
  foundNewVersion?: boolean;
  /** The start-up update check has run. */
  checkNewVersion?: boolean;
  downloadNewVersion?: boolean;
  /** The start-up check: whether an update is offered. */
  checkForUpdate?: () => Promise<boolean>;
  /** The user asked for an update check (menu, button, native item). */
  manualUpdateCheck?: () => Promise<void>;
  /** The info toast and download confirmation for a found update. */
  showUpdateOffer?: () => void;
}

function pending(state: AppState): PendingState {
  return state as unknown as PendingState;
}

/** Packages whatever the open project holds, skipping the checks. */
export async function packageUnfinishedProject(state: AppState): Promise<void> {
  await pending(state).packageProject?.(true);
}

export interface UpdateFlags {
  foundNewVersion: boolean;
  checkNewVersion: boolean;
}

export function updateFlags(state: AppState): UpdateFlags {
  const flags = pending(state);
  return { foundNewVersion: flags.foundNewVersion === true, checkNewVersion: flags.checkNewVersion === true };
}

/** The store change that records update flags. */
export function withUpdateFlags(flags: Partial<UpdateFlags>): Partial<AppState> {
  return flags as Partial<AppState>;
}

/** The start-up check; answers false while no update flow is present. */
export async function checkForUpdate(state: AppState): Promise<boolean> {
  return (await pending(state).checkForUpdate?.()) === true;
}

export async function manualUpdateCheck(state: AppState): Promise<void> {
  await pending(state).manualUpdateCheck?.();
}

export function showUpdateOffer(state: AppState): void {
  pending(state).showUpdateOffer?.();
}
