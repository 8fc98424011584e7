// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "@/store";
import { AppBootstrap, beginStartup, resetStartupForTests, STARTUP_GRACE_MS } from "./AppBootstrap";

const initial = useAppStore.getState();

function start(overrides: Partial<typeof initial>) {
  useAppStore.setState(
    { ...initial, messages: {}, isLanguageLoaded: false, loaded: false, ...overrides },
    true,
  );
  return render(
    <AppBootstrap>
      <p>page</p>
    </AppBootstrap>,
  );
}

describe("AppBootstrap", () => {
  beforeEach(() => resetStartupForTests());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("shows the page, with a dictionary, when a start-up step fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const loadSession = vi.fn(() => Promise.resolve());
    start({ loadSettings: () => Promise.reject(new Error("settings unreadable")), loadSession });
    expect(await screen.findByText("page")).toBeTruthy();
    expect(loadSession).toHaveBeenCalledTimes(1);
    expect(useAppStore.getState().t("home.start")).toBe("Start");
  });

  it("shows nothing until a dictionary is loaded, then the page at once", async () => {
    const loadSettings = vi.fn(async () => {
      await useAppStore.getState().changeLanguage("fr", false);
      await new Promise(() => undefined); // the version refresh behind it never ends
    });
    start({ loadSettings, loadSession: () => Promise.resolve() });
    expect(screen.queryByText("page")).toBeNull();
    expect(await screen.findByText("page")).toBeTruthy();
    expect(useAppStore.getState().language).toBe("fr");
  });

  it("runs a sequence begun before the mount once, and shows the page when it allows", async () => {
    let settingsRead: () => void = () => undefined;
    const loadSettings = vi.fn(
      () =>
        new Promise<void>((resolve) => {
          settingsRead = resolve;
        }),
    );
    const loadSession = vi.fn(() => Promise.resolve());
    useAppStore.setState(
      { ...initial, messages: {}, isLanguageLoaded: false, loaded: false, loadSettings, loadSession },
      true,
    );
    beginStartup();
    beginStartup();
    expect(loadSettings).toHaveBeenCalledTimes(1);
    render(
      <AppBootstrap>
        <p>page</p>
      </AppBootstrap>,
    );
    expect(screen.queryByText("page")).toBeNull();
    settingsRead();
    expect(await screen.findByText("page")).toBeTruthy();
    expect(loadSettings).toHaveBeenCalledTimes(1);
    expect(loadSession).toHaveBeenCalledTimes(1);
  });

  it("shows the page after the grace period when a loader never answers", async () => {
    vi.useFakeTimers();
    start({ loadSettings: () => new Promise(() => undefined), loadSession: () => Promise.resolve() });
    expect(screen.queryByText("page")).toBeNull();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(STARTUP_GRACE_MS);
    });
    expect(screen.getByText("page")).toBeTruthy();
  });

  it("blocks the context menu and Control+S, and leaves Control+S to later handlers", async () => {
    start({ loadSettings: () => Promise.resolve(), loadSession: () => Promise.resolve() });
    await screen.findByText("page");
    const later = vi.fn();
    window.addEventListener("keydown", later);
    const menu = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);
    for (const key of ["s", "S"]) {
      const save = new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true });
      window.dispatchEvent(save);
      expect(save.defaultPrevented).toBe(true);
    }
    const command = new KeyboardEvent("keydown", {
      key: "s",
      metaKey: true,
      bubbles: true,
      cancelable: true,
    });
    window.dispatchEvent(command);
    expect(command.defaultPrevented).toBe(false);
    expect(later).toHaveBeenCalledTimes(3);
    window.removeEventListener("keydown", later);
  });
});
