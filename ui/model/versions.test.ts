import { describe, expect, it } from "vitest";
import { compareVersions, normalizeVersion, parseVersion, toVersionOptions } from "./versions";

describe("game versions", () => {
  it.each([
    ["1.21.50.7", "1.21.50"],
    ["beta", undefined],
    ["1.x.2", "1.2"],
    [" 1. +2.3abc", "1.2.3"],
    ["", undefined],
  ])("normalizes %j to %j", (text, expected) => {
    expect(normalizeVersion(text)).toBe(expected);
  });

  it("compares number by number with missing numbers as 0", () => {
    expect(compareVersions("1.2", "1.2.0")).toBe(0);
    expect(compareVersions("1.21.60", "1.21.50")).toBeGreaterThan(0);
    expect(compareVersions("1.9", "1.10")).toBeLessThan(0);
    expect(parseVersion("1.2.3.4")).toEqual([1, 2, 3]);
  });

  it("drops entries newer than the stable version, repeats and non-versions", () => {
    const list = ["1.21.50.7", "1.21.60", "1.21.50", "abc", "1.20"];
    expect(toVersionOptions(list, "1.21.50.7")).toEqual([
      { value: "1.21.50", label: "1.21.50" },
      { value: "1.20", label: "1.20" },
    ]);
    expect(toVersionOptions(list).map((option) => option.value)).toEqual(["1.21.60", "1.21.50", "1.20"]);
    expect(toVersionOptions([{ value: "1.2" }, { value: 3 }, null])).toEqual([
      { value: "1.2", label: "1.2" },
    ]);
    expect(toVersionOptions(undefined)).toEqual([]);
  });
});
