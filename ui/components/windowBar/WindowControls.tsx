import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { isDesktopShell } from "@/ipc/core";
import { getCurrentWindow, type ShellWindow } from "@/ipc/window";
import { LogManager } from "@/lib/log/LogManager";
import { useAppStore } from "@/store";
import type { TitleBarKind } from "./titleBarKind";

export interface WindowControlsValue {
  window: ShellWindow;
  isWindowMaximized: boolean;
  minimizeWindow: () => void;
  /** Toggles maximised. */
  maximizeWindow: () => void;
  /** Toggles full screen. */
  fullscreenWindow: () => void;
  /**
   * Saves the open project and closes at once, without the quit flow's
   * question; a failed save leaves the window open with the save's message.
   */
  closeWindow: () => void;
  /** Closes the window; nothing is saved. */
  closeNow: () => Promise<void>;
}

const WindowControlsContext = createContext<WindowControlsValue | null>(null);

export function useWindowControls(): WindowControlsValue {
  const value = useContext(WindowControlsContext);
  if (!value) throw new Error("useWindowControls must be used within a WindowControlsProvider");
  return value;
}

function logged(what: string, call: () => Promise<void>): () => void {
  return () =>
    void call().catch((error: unknown) => LogManager.error(`[windowBar] [${what}] → failed`, error));
}

/** Saves the open project, then closes the window; a request while one is saving is the same request. */
function savingCloser(current: ShellWindow): () => Promise<void> {
  let closing: Promise<void> | null = null;
  const close = async () => {
    const store = useAppStore.getState();
    if (store.project && !(await store.saveAllData())) return;
    await current.close();
  };
  return () =>
    (closing ??= close().finally(() => {
      closing = null;
    }));
}

/** The window buttons' state and actions; the maximised flag follows every resize (never on macOS). */
export function WindowControlsProvider({ kind, children }: { kind: TitleBarKind; children?: ReactNode }) {
  const [maximized, setWindowMaximized] = useState(false);
  const current = getCurrentWindow();
  const followsWindow = kind !== "macos" && isDesktopShell();
  const isWindowMaximized = followsWindow && maximized;

  useEffect(() => {
    if (!followsWindow) return;
    let active = true;
    const read = () =>
      void current
        .isMaximized()
        .then((value) => active && setWindowMaximized(value === true))
        .catch(() => undefined);
    read();
    const stop = current.onResized(read);
    return () => {
      active = false;
      stop();
    };
  }, [followsWindow, current]);

  const closeWindow = useMemo(() => logged("close", savingCloser(current)), [current]);

  // Every other way of closing the window (the window manager's, a shortcut) comes here too.
  useEffect(() => {
    if (!isDesktopShell()) return;
    let active = true;
    let stop: (() => void) | null = null;
    current
      .onCloseRequested(closeWindow)
      .then((unlisten) => {
        if (active) stop = unlisten;
        else unlisten();
      })
      .catch(
        (error: unknown) => void LogManager.error("[windowBar] [close-requested] → listen failed", error),
      );
    return () => {
      active = false;
      stop?.();
    };
  }, [current, closeWindow]);

  const value = useMemo<WindowControlsValue>(
    () => ({
      window: current,
      isWindowMaximized,
      minimizeWindow: logged("minimize", current.minimize),
      maximizeWindow: logged("maximize", current.toggleMaximize),
      fullscreenWindow: logged("fullscreen", () => current.toggleFullscreen()),
      closeWindow,
      closeNow: current.close,
    }),
    [current, isWindowMaximized, closeWindow],
  );
  return <WindowControlsContext.Provider value={value}>{children}</WindowControlsContext.Provider>;
}
