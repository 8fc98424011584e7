/** The page's window controls (plugin "window"). */
import { emit, invoke, listen, type UnlistenFn } from "./core";

/** The shell asks the page before window "main" closes (the window manager's close, a shortcut). */
export const CLOSE_REQUESTED_EVENT = "window-close-requested";
/** The page's answer that it takes the close over; without it in time the shell closes the window. */
export const CLOSE_DEFERRED_EVENT = "window-close-deferred";

/** A size in physical pixels. */
export interface PhysicalSize {
  width: number;
  height: number;
}

export type Theme = "light" | "dark";

/** One window of the shell, addressed by its label. The program has one, "main". */
export class ShellWindow {
  constructor(readonly label: string) {}

  private call<T = void>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${command}`, { label: this.label, ...args });
  }

  minimize = (): Promise<void> => this.call("minimize");
  unminimize = (): Promise<void> => this.call("unminimize");
  maximize = (): Promise<void> => this.call("maximize");
  unmaximize = (): Promise<void> => this.call("unmaximize");
  toggleMaximize = (): Promise<void> => this.call("toggle_maximize");
  /** Shows a hidden window; a minimised one stays minimised. */
  show = (): Promise<void> => this.call("show");
  hide = (): Promise<void> => this.call("hide");
  /** Brings the window to the front and gives it the focus. */
  setFocus = (): Promise<void> => this.call("set_focus");
  /** Closes the window at once; the page is not asked again. */
  close = (): Promise<void> => this.call("close");
  /** Moves the window with the pointer; call it from a primary-button press. */
  startDragging = (): Promise<void> => this.call("start_dragging");
  setFullscreen = (value: boolean): Promise<void> => this.call("set_fullscreen", { value });
  setDecorations = (value: boolean): Promise<void> => this.call("set_decorations", { value });

  isMaximized = (): Promise<boolean> => this.call<boolean>("is_maximized");
  isMinimized = (): Promise<boolean> => this.call<boolean>("is_minimized");
  isFullscreen = (): Promise<boolean> => this.call<boolean>("is_fullscreen");
  isFocused = (): Promise<boolean> => this.call<boolean>("is_focused");
  isVisible = (): Promise<boolean> => this.call<boolean>("is_visible");
  isDecorated = (): Promise<boolean> => this.call<boolean>("is_decorated");
  isResizable = (): Promise<boolean> => this.call<boolean>("is_resizable");
  title = (): Promise<string> => this.call<string>("title");
  theme = (): Promise<Theme | null> => this.call<Theme | null>("theme");
  scaleFactor = (): Promise<number> => this.call<number>("scale_factor");
  innerSize = (): Promise<PhysicalSize> => this.call<PhysicalSize>("inner_size");
  outerSize = (): Promise<PhysicalSize> => this.call<PhysicalSize>("outer_size");

  /**
   * Hands every request of the shell to close this window to `handler`, which
   * closes it with `close` or leaves it open.
   */
  onCloseRequested(handler: () => void): Promise<UnlistenFn> {
    return listen<unknown>(CLOSE_REQUESTED_EVENT, (event) => {
      if (event.payload !== this.label) return;
      // Answered at once, before any work: the shell closes a window whose page is gone or stuck.
      void emit(CLOSE_DEFERRED_EVENT, this.label).catch(() => undefined);
      handler();
    });
  }

  /** Toggles full screen. */
  async toggleFullscreen(): Promise<void> {
    await this.setFullscreen(!(await this.isFullscreen()));
  }

  /**
   * Calls the handler after every resize of the window. The page fills the
   * window, so the page's own resize event is the window's.
   */
  onResized(handler: () => void): UnlistenFn {
    window.addEventListener("resize", handler);
    return () => window.removeEventListener("resize", handler);
  }
}

const current = new ShellWindow("main");

/** The window that shows this page. */
export function getCurrentWindow(): ShellWindow {
  return current;
}
