// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { handleShortcut, runMenuAction, type WindowBarActions } from "./menuActions";

const ACTION_NAMES = [
  "quit",
  "openSettings",
  "toggleSettings",
  "checkForUpdates",
  "openImport",
  "toggleImport",
  "saveFile",
  "goToPackageStep",
  "openProjectFolder",
  "resetProject",
  "saveUnfinishedPackage",
  "reportBug",
  "discord",
  "about",
  "home",
  "undo",
  "redo",
  "copy",
  "cut",
  "paste",
  "selectAll",
  "hideWindow",
] as const satisfies readonly (keyof WindowBarActions)[];

function spyActions() {
  const actions = Object.fromEntries(
    ACTION_NAMES.map((name) => [name, vi.fn()]),
  ) as unknown as WindowBarActions;
  const called = () =>
    ACTION_NAMES.filter((name) => (actions[name] as ReturnType<typeof vi.fn>).mock.calls.length > 0);
  return { actions, called };
}

afterEach(() => vi.unstubAllEnvs());

describe("runMenuAction", () => {
  it.each([
    ["import_file", "openImport"],
    ["export_file", "goToPackageStep"],
    ["open_project_folder", "openProjectFolder"],
    ["save_unfinished_package", "saveUnfinishedPackage"],
    ["reset_project", "resetProject"],
    ["report_bug", "reportBug"],
    ["discord", "discord"],
    ["settings", "openSettings"],
    ["quit", "quit"],
    ["check_updates", "checkForUpdates"],
    ["home", "home"],
    ["about", "about"],
  ])("%s runs %s and nothing else", (id, action) => {
    const { actions, called } = spyActions();
    expect(runMenuAction(id, actions)).toBe(true);
    expect(called()).toEqual([action]);
  });

  it.each([
    [undefined, []],
    ["false", []],
    ["true", ["saveFile"]],
  ])("save_file with DEV_MODE=%s saves: %j", (devMode, expected) => {
    if (devMode !== undefined) vi.stubEnv("DEV_MODE", devMode);
    const { actions, called } = spyActions();
    expect(runMenuAction("save_file", actions)).toBe(true);
    expect(called()).toEqual(expected);
  });

  it.each([["hide"], ["show"], ["toString"], ["__proto__"], [42], [null], [{ id: "quit" }]])(
    "ignores the payload %j",
    (payload) => {
      const { actions, called } = spyActions();
      expect(runMenuAction(payload, actions)).toBe(false);
      expect(called()).toEqual([]);
    },
  );
});

interface KeyCase {
  key: string;
  ctrl?: boolean;
  meta?: boolean;
  shift?: boolean;
  repeat?: boolean;
  shell?: boolean;
  devMode?: string;
  action: keyof WindowBarActions | null;
  prevented: boolean;
}

describe("handleShortcut", () => {
  const cases: [string, KeyCase][] = [
    ["Ctrl+Q quits", { key: "q", ctrl: true, action: "quit", prevented: true }],
    ["Cmd+Q quits", { key: "q", meta: true, action: "quit", prevented: true }],
    ["Ctrl+, toggles the settings", { key: ",", ctrl: true, action: "toggleSettings", prevented: true }],
    ["Ctrl+I toggles the import dialog", { key: "i", ctrl: true, action: "toggleImport", prevented: true }],
    [
      "Ctrl+Shift+I opens the project folder",
      { key: "I", ctrl: true, shift: true, action: "openProjectFolder", prevented: true },
    ],
    ["Ctrl+E goes to the package step", { key: "e", ctrl: true, action: "goToPackageStep", prevented: true }],
    ["Ctrl+S in a release build passes through", { key: "s", ctrl: true, action: null, prevented: false }],
    [
      "Ctrl+S with DEV_MODE=false passes through",
      { key: "s", ctrl: true, devMode: "false", action: null, prevented: false },
    ],
    [
      "Ctrl+S with DEV_MODE=true saves",
      { key: "s", ctrl: true, devMode: "true", action: "saveFile", prevented: true },
    ],
    [
      "Cmd+H in the shell hides",
      { key: "h", meta: true, shell: true, action: "hideWindow", prevented: true },
    ],
    ["Cmd+H outside the shell passes through", { key: "h", meta: true, action: null, prevented: false }],
    ["Ctrl+C keeps the webview's copy", { key: "c", ctrl: true, action: null, prevented: false }],
    ["Ctrl+Z keeps the webview's undo", { key: "z", ctrl: true, action: null, prevented: false }],
    ["Ctrl+U has only a hint", { key: "u", ctrl: true, action: null, prevented: false }],
    ["Q without a modifier is typing", { key: "q", action: null, prevented: false }],
    ["a held Ctrl+Q acts once", { key: "q", ctrl: true, repeat: true, action: null, prevented: true }],
  ];

  it.each(cases)("%s", (_name, c) => {
    if (c.devMode !== undefined) vi.stubEnv("DEV_MODE", c.devMode);
    const { actions, called } = spyActions();
    const event = new KeyboardEvent("keydown", {
      key: c.key,
      ctrlKey: c.ctrl,
      metaKey: c.meta,
      shiftKey: c.shift,
      repeat: c.repeat,
      cancelable: true,
    });
    handleShortcut(event, actions, c.shell ?? false);
    expect(called()).toEqual(c.action ? [c.action] : []);
    expect(event.defaultPrevented).toBe(c.prevented);
  });
});
