import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { isDesktopShell } from "@/ipc/core";
import { getCurrentWindow, type ShellWindow } from "@/ipc/window";
import { LogManager } from "@/lib/log/LogManager";
import type { TitleBarKind } from "./titleBarKind";

export interface WindowControlsValue {
  window: ShellWindow;
  isWindowMaximized: boolean;
  minimizeWindow: () => void;
  /** Toggles maximised. */
  maximizeWindow: () => void;
  /** Toggles full screen. */
  fullscreenWindow: () => void;
  /** Closes at once, without the quit flow's question. */
  closeWindow: () => void;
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

  const value = useMemo<WindowControlsValue>(
    () => ({
      window: current,
      isWindowMaximized,
      minimizeWindow: logged("minimize", current.minimize),
      maximizeWindow: logged("maximize", current.toggleMaximize),
      fullscreenWindow: logged("fullscreen", () => current.toggleFullscreen()),
      closeWindow: logged("close", current.close),
    }),
    [current, isWindowMaximized],
  );
  return <WindowControlsContext.Provider value={value}>{children}</WindowControlsContext.Provider>;
}
