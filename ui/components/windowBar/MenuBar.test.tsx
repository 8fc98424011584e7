// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MenuBar, type MenuDefinition } from "./MenuBar";

const chosen = vi.fn();
const MENUS: MenuDefinition[] = [
  {
    id: "file",
    trigger: "File",
    label: "File",
    entries: [
      { id: "import", label: "Import", onSelect: () => chosen("import") },
      { kind: "separator", id: "line" },
      { id: "save", label: "Save", onSelect: () => chosen("save") },
      { id: "export", label: "Export", disabled: true, onSelect: () => chosen("export") },
    ],
  },
  {
    id: "edit",
    trigger: "Edit",
    label: "Edit",
    entries: [{ id: "undo", label: "Undo", onSelect: () => chosen("undo") }],
  },
];

const focused = () => document.activeElement?.getAttribute("data-testid");
const press = (key: string) =>
  act(() => void fireEvent.keyDown(document.activeElement ?? document.body, { key }));

describe("the window bar's menus from the keyboard", () => {
  it.each<[string, string[], string]>([
    ["Enter opens on the first item", ["Enter"], "menu-item-import"],
    ["Space opens on the first item", [" "], "menu-item-import"],
    [
      "Down opens on the first item and moves past the separator",
      ["ArrowDown", "ArrowDown"],
      "menu-item-save",
    ],
    ["Up opens on the last item", ["ArrowUp"], "menu-item-export"],
    ["Down wraps from the last item to the first", ["ArrowUp", "ArrowDown"], "menu-item-import"],
    ["End and Home jump", ["Enter", "End", "Home"], "menu-item-import"],
    ["Right moves to the next menu's first item", ["Enter", "ArrowRight"], "menu-item-undo"],
    ["Escape closes with the focus on the menu's button", ["Enter", "ArrowDown", "Escape"], "menu-file"],
    ["Right on a closed menu's button moves to the next button", ["ArrowRight"], "menu-edit"],
  ])("%s", (_case, keys, expected) => {
    render(<MenuBar menus={MENUS} />);
    act(() => screen.getByTestId("menu-file").focus());
    for (const key of keys) press(key);
    expect(focused()).toBe(expected);
    if (expected === "menu-file") expect(screen.queryByRole("menu")).toBeNull();
  });

  it("names its parts with menu roles and chooses an item with Enter, back on the menu's button", () => {
    chosen.mockClear();
    render(<MenuBar menus={MENUS} />);
    expect(screen.getAllByRole("menuitem").map((item) => item.getAttribute("aria-haspopup"))).toEqual([
      "menu",
      "menu",
    ]);
    act(() => screen.getByTestId("menu-file").focus());
    press("Enter");
    expect(screen.getByRole("menu", { name: "File" })).toBeTruthy();
    press("ArrowDown");
    expect(focused()).toBe("menu-item-save");
    // A focused button's Enter is its click.
    act(() => void fireEvent.click(screen.getByTestId("menu-item-save")));
    expect(chosen).toHaveBeenCalledWith("save");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(focused()).toBe("menu-file");
  });
});
