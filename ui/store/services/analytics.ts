import { invoke, isDesktopShell } from "@/ipc/core";
import { getVersion } from "@/ipc/app";
import * as os from "@/ipc/os";
import { reportError } from "@/lib/error/errorReport";
import { LogManager } from "@/lib/log/LogManager";
import { createMakerApi, HttpError } from "@/lib/http";
import { randomUuid } from "@/lib/uuid";

/** Where the device identifier is kept once found; never cleared. */
export const DEVICE_ID_KEY = "device_native_id";
export const ANALYTICS_PATH = "/analytics";

/** The body of one usage event. */
export interface UsageEvent {
  name: string;
  value: unknown;
  nativeId: string;
  appVersion: string;
}

/** What posting an event reaches; the shell's and the browser's by default, fakes in tests. */
export interface AnalyticsDeps {
  storage(): Pick<Storage, "getItem" | "setItem">;
  isDesktopShell(): boolean;
  invoke<T>(command: string): Promise<T>;
  platform(): Promise<string>;
  arch(): Promise<string>;
  hostname(): Promise<string>;
  osVersion(): Promise<string>;
  appVersion(): Promise<string>;
  post(serviceUrl: string, path: string, body: UsageEvent): Promise<unknown>;
  debug(message: string, ...values: unknown[]): void;
  error(message: string, ...values: unknown[]): void;
  report(message: string, values: readonly unknown[]): void;
}

const defaultDeps: AnalyticsDeps = {
  storage: () => window.localStorage,
  isDesktopShell,
  invoke: (command) => invoke(command),
  platform: os.platform,
  arch: os.arch,
  hostname: os.hostname,
  osVersion: os.version,
  appVersion: getVersion,
  post: (serviceUrl, path, body) => createMakerApi({ baseUrl: serviceUrl }).post(path, body),
  debug: (message, ...values) => void LogManager.debug(message, ...values),
  error: (message, ...values) => void LogManager.error(message, ...values),
  report: (message, values) => void reportError(message, values).catch(() => undefined),
};

/** The text as Latin-1 characters in Base64; throws for a character beyond Latin-1. */
function latin1Base64(text: string): string {
  return btoa(text);
}

/** Asks the native side; an empty answer or a failure gives null. */
async function nativeDeviceId(deps: AnalyticsDeps): Promise<string | null> {
  try {
    const answer = await deps.invoke<unknown>("get_device_unique_id");
    deps.debug("[Analytics] Native device ID answer", answer);
    if (typeof answer === "string" && answer !== "") {
      deps.storage().setItem(DEVICE_ID_KEY, answer);
      deps.debug("[Analytics] Stored native device ID");
      return answer;
    }
    deps.debug("[Analytics] Native device ID is empty");
  } catch (error) {
    deps.debug("[Analytics] Native device ID failed", error);
  }
  return null;
}

/**
 * The device identifier: the stored one, else the native command's, else one
 * built from the system's facts, else a random one. Whatever is found is stored.
 */
export async function getDeviceNativeId(deps: AnalyticsDeps = defaultDeps): Promise<string> {
  try {
    const stored = deps.storage().getItem(DEVICE_ID_KEY);
    if (stored) return stored;
    const native = await nativeDeviceId(deps);
    if (native) return native;
    const facts = [await deps.platform(), await deps.arch(), await deps.hostname(), await deps.osVersion()];
    const built = `device-${latin1Base64(facts.join("-"))}`;
    deps.storage().setItem(DEVICE_ID_KEY, built);
    return built;
  } catch (error) {
    deps.error("[Analytics] All device ID methods failed, using random UUID", error);
    const fallback = `fallback-${randomUuid()}`;
    try {
      deps.storage().setItem(DEVICE_ID_KEY, fallback);
    } catch {
      // Storage that cannot be read cannot be written either; the identifier still serves this event.
    }
    return fallback;
  }
}

/** "linux-x86_64@1.1.0". */
async function appVersionText(deps: AnalyticsDeps): Promise<string> {
  return `${await deps.platform()}-${await deps.arch()}@${await deps.appVersion()}`;
}

/**
 * Posts one usage event to the maker's service; never fails towards the caller.
 * Outside the desktop shell the system facts it needs are missing, so nothing is sent.
 */
export async function trackAnalytic(
  name: string,
  value: unknown,
  serviceUrl: string = (import.meta.env.SERVICE_BASE_URL as string | undefined) ?? "",
  deps: AnalyticsDeps = defaultDeps,
): Promise<void> {
  try {
    if (serviceUrl.trim() === "") {
      // A build without the maker's service is a choice, not a failure.
      deps.debug("[Analytics] No analytics URL configured, skipping tracking");
      return;
    }
    if (!deps.isDesktopShell()) return;
    const nativeId = await getDeviceNativeId(deps);
    const appVersion = await appVersionText(deps);
    await deps.post(serviceUrl, ANALYTICS_PATH, { name, value, nativeId, appVersion });
  } catch (error) {
    const message = `[Analytics] Failed to send '${name}' analytics`;
    try {
      if (error instanceof HttpError && error.body !== undefined) deps.error(message, error.body);
      else deps.error(message);
      deps.error(message, error);
      deps.report(message, [error, { name, value }]);
    } catch {
      // Usage events never reach the caller, not even through a failing logger.
    }
  }
}

/** The usage-event operation for components. */
export function useAnalytics(): { track: typeof trackAnalytic } {
  return { track: trackAnalytic };
}
