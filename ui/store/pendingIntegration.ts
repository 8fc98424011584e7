// FIXME: Temporary adapter to store members that later work adds: the skin
// masks and `editingSkin` (skins). Each accessor reads the store loosely so
// the wizard builds before they land; replace it with the real member, then
// delete this file.
import type { AppState } from "./types";

interface PendingState {
  editingSkin?: unknown;
  loadMasks?: () => Promise<void>;
}

function pending(state: AppState): PendingState {
  return state as unknown as PendingState;
}

/** A skin name is being edited; Enter then belongs to the name field. */
export const selectEditingSkin = (state: AppState): boolean => Boolean(pending(state).editingSkin);

/** Starts preloading the skin masks. */
export async function loadMasks(state: AppState): Promise<void> {
  await pending(state).loadMasks?.();
}
