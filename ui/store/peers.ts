import type { AppState } from "./types";

/**
 * Actions of the other slices that the project, settings and session
 * actions call. Each is looked up when needed, so a slice that is not in the
 * store (or a test store without it) is simply skipped.
 */
export interface PeerActions {
  addError(message: string, ...values: unknown[]): void;
  addInfo(message: string, ...values: unknown[]): void;
  addWarn(message: string, ...values: unknown[]): void;
  addDebug(message: string, ...values: unknown[]): void;
  changeLanguage(code: string, save?: boolean): Promise<void>;
  isLanguageLoaded: boolean;
  resetImport(): void;
  /** The text of a dictionary key, placeholders filled. */
  t(key: string, values?: Record<string, string>): string;
}

export function peers(state: AppState): Partial<PeerActions> {
  return state as unknown as Partial<PeerActions>;
}

export { storeLog, type StoreLog } from "@/lib/log/storeLog";
