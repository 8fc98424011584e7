// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import * as app from "./app";
import * as clipboard from "./clipboard";
import { installFakeBridge } from "./fakeBridge";
import * as log from "./log";
import * as os from "./os";
import * as process from "./process";
import * as shell from "./shell";
import { getCurrentWindow } from "./window";

afterEach(() => {
  delete window.__TESSIVAR_SHELL__;
});

describe("plugin wrappers", () => {
  const win = getCurrentWindow();
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ["os platform", os.platform, "plugin:os|platform", {}],
    ["os type", os.osType, "plugin:os|os_type", {}],
    ["os arch", os.arch, "plugin:os|arch", {}],
    ["os version", os.version, "plugin:os|version", {}],
    ["app version", app.getVersion, "plugin:app|version", {}],
    ["app shell version", app.getShellVersion, "plugin:app|shell_version", {}],
    ["process exit", () => process.exit(2), "plugin:process|exit", { code: 2 }],
    ["process relaunch", process.relaunch, "plugin:process|restart", {}],
    [
      "clipboard write",
      () => clipboard.writeText("a\nb"),
      "plugin:clipboard-manager|write_text",
      { text: "a\nb" },
    ],
    ["clipboard read", clipboard.readText, "plugin:clipboard-manager|read_text", {}],
    [
      "shell open",
      () => shell.open("https://example.com/"),
      "plugin:shell|open",
      { path: "https://example.com/" },
    ],
    ["window minimize", win.minimize, "plugin:window|minimize", { label: "main" }],
    ["window toggle", win.toggleMaximize, "plugin:window|toggle_maximize", { label: "main" }],
    ["window drag", win.startDragging, "plugin:window|start_dragging", { label: "main" }],
    [
      "window full screen",
      () => win.setFullscreen(true),
      "plugin:window|set_fullscreen",
      { label: "main", value: true },
    ],
    [
      "log",
      () => log.warn("[area] text", { location: "/x" }),
      "plugin:log|log",
      { level: 4, message: "[area] text", location: "/x" },
    ],
  ];

  it.each(cases)("%s sends its command and arguments", async (_name, call, command, args) => {
    const { calls } = installFakeBridge();
    await call();
    expect(calls).toEqual([{ command, args }]);
  });

  it("passes the native answer and rejection through", async () => {
    installFakeBridge((command) => {
      if (command === "plugin:clipboard-manager|read_text") throw "clipboard-manager.read_text: no text";
      return command === "plugin:window|inner_size" ? { width: 2560, height: 1600 } : "1.1.0";
    });
    await expect(app.getVersion()).resolves.toBe("1.1.0");
    await expect(win.innerSize()).resolves.toEqual({ width: 2560, height: 1600 });
    await expect(clipboard.readText()).rejects.toBe("clipboard-manager.read_text: no text");
  });
});

describe("os locale", () => {
  it.each([
    ["es-ES", "es-ES"],
    ["", null],
    [null, null],
  ])("answer %j becomes %j", async (answer, expected) => {
    installFakeBridge(() => answer);
    await expect(os.locale()).resolves.toBe(expected);
  });
});

describe("log", () => {
  it("uses the level numbers of the native log and the page's path by default", async () => {
    const { calls } = installFakeBridge();
    await log.info("started");
    await log.error("failed");
    expect(calls.map((c) => c.args)).toEqual([
      { level: 3, message: "started", location: window.location.pathname },
      { level: 5, message: "failed", location: window.location.pathname },
    ]);
    expect(log.LogLevel).toEqual({ Trace: 1, Debug: 2, Info: 3, Warn: 4, Error: 5 });
  });
});

describe("shell", () => {
  it.each([
    ["https://example.com/help", true],
    ["http://example.com", true],
    ["mailto:someone@example.com", true],
    ["tel:+34600000000", true],
    ["file:///etc/passwd", false],
    ["javascript:alert(1)", false],
    ["tessivar://localhost/", false],
    ["not an address", false],
  ])("%s is an outside address: %s", (address, expected) => {
    expect(shell.isOutsideAddress(address)).toBe(expected);
  });
});

describe("window", () => {
  it("toggles full screen from the current state", async () => {
    const { calls } = installFakeBridge((command) =>
      command === "plugin:window|is_fullscreen" ? true : null,
    );
    await getCurrentWindow().toggleFullscreen();
    expect(calls.at(-1)).toEqual({
      command: "plugin:window|set_fullscreen",
      args: { label: "main", value: false },
    });
  });

  it("reports resizes until unsubscribed", () => {
    let count = 0;
    const stop = getCurrentWindow().onResized(() => count++);
    window.dispatchEvent(new Event("resize"));
    stop();
    window.dispatchEvent(new Event("resize"));
    expect(count).toBe(1);
  });
});
