import { useEffect, useState, type ReactNode } from "react";
import { isDesktopShell } from "@/ipc/core";
import { LogManager } from "@/lib/log/LogManager";
import { loadMasks } from "@/lib/skins";
import { markStartup } from "@/lib/startup/firstPaint";
import { useAppStore } from "@/store";
import { ports } from "@/lib/ports";
import { prefetchLastDictionary } from "@/store/dictionaryLoader";
import { languageFromLocale } from "@/store/settingsSlice";

/**
 * If start-up has shown nothing after this long, the page is shown anyway: a
 * loader that never answers must not leave the window blank.
 */
export const STARTUP_GRACE_MS = 5000;

interface Startup {
  /** Settles when `loadSettings` has ended, whatever its outcome. */
  settings: Promise<void>;
  /** Settles when the whole sequence has ended. */
  done: Promise<void>;
}

// The sequence runs once per page; a later mount only waits for it.
let startup: Startup | null = null;

function logStartupFailure(step: string, error: unknown): void {
  void LogManager.error(`[bootstrap] [${step}] → Start-up step failed`, error);
}

/** Loads a dictionary when start-up ended without one, so the page never shows bare keys. */
async function ensureDictionary(): Promise<void> {
  const { isLanguageLoaded, language, changeLanguage } = useAppStore.getState();
  if (isLanguageLoaded) return;
  // Outside the shell no settings file is read, so the webview's language decides.
  const code = isDesktopShell()
    ? language
    : languageFromLocale(
        await ports
          .shell()
          .locale()
          .catch(() => null),
      );
  await changeLanguage(code, false);
}

function runStartup(): Startup {
  const store = useAppStore.getState();
  prefetchLastDictionary();
  try {
    loadMasks();
  } catch (error) {
    logStartupFailure("loadMasks", error);
  }
  const settings = store
    .loadSettings()
    .catch((error: unknown) => logStartupFailure("loadSettings", error))
    .then(() => markStartup("settings"));
  const done = settings
    .then(() => useAppStore.getState().loadSession())
    .catch((error: unknown) => logStartupFailure("loadSession", error))
    .then(() => ensureDictionary())
    .catch((error: unknown) => logStartupFailure("ensureDictionary", error))
    .then(() => markStartup("session"));
  return { settings, done };
}

/**
 * Starts the start-up sequence, once, unless settings or a dictionary are already in. The page's
 * script calls it before its first render, so that the reads run while the page is being built;
 * a mounted `AppBootstrap` calls it too, and then only waits for the sequence.
 */
export function beginStartup(): void {
  const { loaded, isLanguageLoaded } = useAppStore.getState();
  if (!startup && !loaded && !isLanguageLoaded) startup = runStartup();
}

function blockContextMenu(event: MouseEvent): void {
  event.preventDefault();
}

// Only the webview's own action is stopped: later handlers still see Control+S.
function blockControlS(event: KeyboardEvent): void {
  if (event.ctrlKey && (event.key === "s" || event.key === "S")) event.preventDefault();
}

/** Runs the start-up sequence and shows the page once it allows. */
export function AppBootstrap({ children }: { children?: ReactNode }) {
  const settingsLoaded = useAppStore((state) => state.loaded);
  const isLanguageLoaded = useAppStore((state) => state.isLanguageLoaded);
  const deleteProjectEveryTime = useAppStore((state) => state.deleteProjectEveryTime);
  const [sequenceEnded, setSequenceEnded] = useState(false);
  const [settingsEnded, setSettingsEnded] = useState(false);

  useEffect(() => {
    let active = true;
    beginStartup();
    const grace = window.setTimeout(() => {
      if (!active) return;
      void ensureDictionary().catch((error: unknown) => logStartupFailure("ensureDictionary", error));
      setSequenceEnded(true);
    }, STARTUP_GRACE_MS);
    if (startup) {
      void startup.settings.then(() => active && setSettingsEnded(true));
      void startup.done.then(() => active && setSequenceEnded(true));
    }
    return () => {
      active = false;
      window.clearTimeout(grace);
    };
  }, []);

  // The purge uses the purge age in force once the stored settings are in, and runs again on every change.
  const settingsInPlace = settingsLoaded || settingsEnded;
  useEffect(() => {
    if (!settingsInPlace || !isDesktopShell()) return;
    void useAppStore
      .getState()
      .purgeOldProjects()
      .catch((error: unknown) => logStartupFailure("purgeOldProjects", error));
  }, [settingsInPlace, deleteProjectEveryTime]);

  useEffect(() => {
    document.addEventListener("contextmenu", blockContextMenu);
    window.addEventListener("keydown", blockControlS);
    return () => {
      document.removeEventListener("contextmenu", blockContextMenu);
      window.removeEventListener("keydown", blockControlS);
    };
  }, []);

  useEffect(() => {
    if (isLanguageLoaded) markStartup("dictionary");
  }, [isLanguageLoaded]);

  const ready = sequenceEnded || settingsLoaded || isLanguageLoaded;
  return ready ? children : null;
}

/** Forgets the start-up sequence; for tests only. */
export function resetStartupForTests(): void {
  startup = null;
}
