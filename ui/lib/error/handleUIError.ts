import { toast } from "sonner";
import { isDesktopShell } from "@/ipc/core";
import { relaunch } from "@/ipc/process";
import { LogManager } from "@/lib/log/LogManager";
import type { BuildLogActions } from "@/lib/log/storeLog";
import { errorText } from "./RunError";
import { initErrorReporter, type ReportContextSource } from "./errorReport";
import { rememberRelaunch, relaunchAllowed } from "./relaunchGuard";

export const RELAUNCH_DELAY_MS = 5000;

/** One toast for every unexpected failure, so a burst of them shows once. */
export const UI_ERROR_TOAST_ID = "ui-unknown-error";

const FALLBACK_TOAST_TEXT = "An error occurred";

/** Reads the central state: its build log, its texts and the report context. */
type StateReader = () => object;

let readState: StateReader = () => ({});

/** Connects the error layer to the central state; the store does so once it exists. */
export function connectErrorState(read: StateReader): void {
  readState = read;
}

/** Logs an unexpected failure: daily file, native log, reporter and build log. */
export function logUIError(message: string, error: unknown): void {
  try {
    void LogManager.error(message, error);
    (readState() as BuildLogActions).addError(message, errorText(error));
  } catch (failure) {
    console.error("Failed to add error to app store:", failure);
  }
}

function unknownErrorText(): string {
  const lookup = (readState() as { t?: unknown }).t;
  if (typeof lookup !== "function") return FALLBACK_TOAST_TEXT;
  const text: unknown = lookup("common.unknownError");
  // Before a dictionary is loaded the lookup answers the key itself.
  return typeof text === "string" && text !== "common.unknownError" ? text : FALLBACK_TOAST_TEXT;
}

let relaunchTimer: ReturnType<typeof setTimeout> | undefined;

const relaunchFailedListeners = new Set<() => void>();

/** Called when a pending relaunch could not happen, so a page can show the error instead. */
export function onRelaunchFailed(listener: () => void): () => void {
  relaunchFailedListeners.add(listener);
  return () => relaunchFailedListeners.delete(listener);
}

/**
 * Relaunches the program after a delay, unless it was relaunched moments ago.
 * Returns whether a relaunch is pending.
 */
function scheduleRelaunch(): boolean {
  if (relaunchTimer !== undefined) return true;
  if (!relaunchAllowed(Date.now())) {
    void LogManager.warn(
      "[ErrorHandler] [scheduleRelaunch] → Relaunched moments ago, showing the error page instead",
    );
    return false;
  }
  relaunchTimer = setTimeout(() => {
    rememberRelaunch(Date.now());
    relaunch().catch((error: unknown) => {
      console.error("Failed to restart app:", error);
      relaunchTimer = undefined;
      for (const listener of [...relaunchFailedListeners]) listener();
    });
  }, RELAUNCH_DELAY_MS);
  return true;
}

/**
 * Turns an unexpected failure into a log entry and a toast and, with `restart`
 * inside the desktop shell, a relaunch 5 s later. Never throws.
 *
 * @returns true when a relaunch is pending; false when none was asked for or the
 *   guard refused one (the caller then shows the error page).
 */
export function handleUIError(message: string, error: unknown, restart = false): boolean {
  logUIError(message, error);
  try {
    toast.error(unknownErrorText(), { id: UI_ERROR_TOAST_ID });
  } catch (failure) {
    console.error("Failed to show error toast:", failure);
  }
  if (!restart || !isDesktopShell()) return false;
  try {
    return scheduleRelaunch();
  } catch (failure) {
    console.error("Failed to restart app:", failure);
    return false;
  }
}

/** Whether a render failure now would relaunch rather than show the error page. */
export function willRelaunchOnFailure(): boolean {
  return relaunchTimer !== undefined || (isDesktopShell() && relaunchAllowed(Date.now()));
}

let uninstallListeners: (() => void) | undefined;

/** Logs unhandled errors and promise rejections of the page (no toast). Installed once. */
export function installGlobalErrorListeners(target: Window = window): () => void {
  if (uninstallListeners) return uninstallListeners;
  const onError = (event: ErrorEvent) => {
    logUIError("[GlobalErrorHandler] Unhandled error", event.error ?? new Error(event.message));
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    logUIError(
      "[GlobalErrorHandler] Unhandled promise rejection",
      event.reason ?? new Error("Unknown promise rejection"),
    );
  };
  target.addEventListener("error", onError);
  target.addEventListener("unhandledrejection", onRejection);
  uninstallListeners = () => {
    target.removeEventListener("error", onError);
    target.removeEventListener("unhandledrejection", onRejection);
    uninstallListeners = undefined;
  };
  return uninstallListeners;
}

function readStoreReportContext(): ReportContextSource {
  const state = readState() as Record<string, unknown>;
  const nested = state.settings;
  const settings =
    nested !== null && typeof nested === "object" ? (nested as Record<string, unknown>) : state;
  const project = state.project;
  return {
    settings,
    settingsLoaded: settings.loaded === true || state.loaded === true,
    project: project !== null && typeof project === "object" ? (project as Record<string, unknown>) : null,
  };
}

/**
 * Starts the error layer: the page-wide listeners and the crash reporter (only
 * when the build setting UI_ERROR_REPORT_DSN holds an address). Call once before
 * the first render.
 */
export function startErrorLayer(): Promise<void> {
  installGlobalErrorListeners();
  return initErrorReporter({
    dsn: import.meta.env.UI_ERROR_REPORT_DSN as string | undefined,
    readContext: readStoreReportContext,
  });
}

/** Test hook: forgets a pending relaunch. */
export function cancelPendingRelaunch(): void {
  if (relaunchTimer !== undefined) clearTimeout(relaunchTimer);
  relaunchTimer = undefined;
}
