// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { toast } from "sonner";
import { invoke, isDesktopShell } from "@/ipc/core";
import {
  cancelPendingRelaunch,
  installGlobalErrorListeners,
  RELAUNCH_DELAY_MS,
} from "@/lib/error/handleUIError";
import { LAST_RELAUNCH_KEY } from "@/lib/error/relaunchGuard";
import { LogManager } from "@/lib/log/LogManager";
import { useAppStore } from "@/store";
import { ERROR_PAGE_TEXT, ErrorHandler, GlobalErrorBoundary } from "./ErrorPage";

vi.mock("@/ipc/core", () => ({
  isDesktopShell: vi.fn(() => true),
  invoke: vi.fn(() => Promise.resolve(null)),
  listen: vi.fn(() => Promise.resolve(() => undefined)),
}));
vi.mock("sonner", () => ({ toast: { error: vi.fn() } }));

function Broken(): never {
  throw new Error("render failed");
}

describe("error layer", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    vi.spyOn(LogManager, "error").mockResolvedValue(undefined);
    vi.spyOn(LogManager, "warn").mockResolvedValue(undefined);
    vi.mocked(isDesktopShell).mockReturnValue(true);
    localStorage.clear();
    useAppStore.setState({ outputLogs: [] });
  });
  afterEach(() => {
    cancelPendingRelaunch();
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.mocked(invoke).mockClear();
    vi.mocked(toast.error).mockClear();
  });

  it("logs a render failure, shows the toast and relaunches 5 s later", async () => {
    const { container } = render(
      <ErrorHandler>
        <Broken />
      </ErrorHandler>,
    );
    expect(container.innerHTML).toBe("");
    expect(LogManager.error).toHaveBeenCalledWith("[ErrorHandler] Boundary caught", expect.any(Error));
    expect(LogManager.error).toHaveBeenCalledWith("[ErrorFallback] Render error", expect.any(Error));
    expect(toast.error).toHaveBeenCalledWith("An error occurred", { id: "ui-unknown-error" });
    expect(useAppStore.getState().outputLogs.map((l) => l.message)).toContain(
      '[ERROR] [ErrorHandler] Boundary caught "render failed"',
    );

    await act(() => vi.advanceTimersByTimeAsync(RELAUNCH_DELAY_MS - 1));
    expect(invoke).not.toHaveBeenCalledWith("plugin:process|restart");
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(invoke).toHaveBeenCalledWith("plugin:process|restart");
    expect(localStorage.getItem(LAST_RELAUNCH_KEY)).toBe(String(Date.now()));
  });

  it("shows the error page when the relaunch itself fails", async () => {
    vi.mocked(invoke).mockRejectedValueOnce("Command plugin:process|restart not allowed by ACL");
    const { container } = render(
      <ErrorHandler>
        <Broken />
      </ErrorHandler>,
    );
    expect(container.innerHTML).toBe("");
    await act(() => vi.advanceTimersByTimeAsync(RELAUNCH_DELAY_MS));
    expect(screen.getByRole("alert").textContent).toBe(ERROR_PAGE_TEXT);
  });

  it("shows the error page instead of relaunching again soon after a relaunch", async () => {
    localStorage.setItem(LAST_RELAUNCH_KEY, String(Date.now() - 3000));
    render(
      <ErrorHandler>
        <Broken />
      </ErrorHandler>,
    );
    expect(screen.getByRole("alert").textContent).toBe(ERROR_PAGE_TEXT);
    await act(() => vi.advanceTimersByTimeAsync(RELAUNCH_DELAY_MS * 2));
    expect(invoke).not.toHaveBeenCalledWith("plugin:process|restart");
  });

  it("shows the error page outside the desktop shell, where no relaunch exists", () => {
    vi.mocked(isDesktopShell).mockReturnValue(false);
    render(
      <ErrorHandler>
        <Broken />
      </ErrorHandler>,
    );
    expect(screen.getByRole("alert").textContent).toBe(ERROR_PAGE_TEXT);
  });

  it("takes the toast text from the dictionary once one is loaded", () => {
    useAppStore.setState({
      t: (key: string) => (key === "common.unknownError" ? "Unknown Error please check LOGS" : key),
    } as never);
    render(
      <GlobalErrorBoundary>
        <Broken />
      </GlobalErrorBoundary>,
    );
    expect(screen.getByRole("alert").textContent).toBe(ERROR_PAGE_TEXT);
    expect(screen.getByRole("alert").getAttribute("lang")).toBe("en");
    expect(LogManager.error).toHaveBeenCalledWith("[GlobalError] Unhandled exception", expect.any(Error));
    expect(toast.error).toHaveBeenCalledWith("Unknown Error please check LOGS", { id: "ui-unknown-error" });
    useAppStore.setState({ t: undefined } as never);
  });

  it("only logs unhandled errors and rejections of the page", () => {
    const uninstall = installGlobalErrorListeners();
    const rejection = Object.assign(new Event("unhandledrejection"), { reason: undefined });
    window.dispatchEvent(rejection);
    window.dispatchEvent(new ErrorEvent("error", { message: "script broke" }));
    uninstall();
    expect(LogManager.error).toHaveBeenCalledWith(
      "[GlobalErrorHandler] Unhandled promise rejection",
      expect.any(Error),
    );
    expect(vi.mocked(LogManager.error).mock.calls[0]?.[1]).toHaveProperty(
      "message",
      "Unknown promise rejection",
    );
    expect(LogManager.error).toHaveBeenCalledWith(
      "[GlobalErrorHandler] Unhandled error",
      expect.objectContaining({ message: "script broke" }),
    );
    expect(toast.error).not.toHaveBeenCalled();
    expect(invoke).not.toHaveBeenCalled();
  });
});
