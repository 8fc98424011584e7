// @vitest-environment jsdom
import { render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { THEME_STORAGE_KEY, ThemeRoot } from "./ThemeRoot";

describe("ThemeRoot", () => {
  afterEach(() => localStorage.removeItem(THEME_STORAGE_KEY));

  it.each([
    [null, "dark"],
    ["light", "light"],
    ["dark", "dark"],
    ["purple", "dark"],
  ])("with %j stored puts %s on the document root", (stored, expected) => {
    if (stored) localStorage.setItem(THEME_STORAGE_KEY, stored);
    render(<ThemeRoot />);
    const root = document.documentElement.classList;
    expect(root.contains(expected)).toBe(true);
    expect(root.contains(expected === "dark" ? "light" : "dark")).toBe(false);
  });
});
