import { describe, expect, it } from "vitest";
import type { ManifestDependency } from "@/model/types";
import { cleanVersionText, dedupeDependencies, normalizeVersionNumbers } from "./manifestVersions";

describe("normalizeVersionNumbers", () => {
  it.each([
    [
      [1, 2, 3],
      [1, 2, 3],
    ],
    ["1.2.3", [1, 2, 3]],
    ["1,20,0", [1, 20, 0]],
    ["1.21.0-beta", [1, 21, 0]],
    [
      ["1", "02", "3"],
      [1, 2, 3],
    ],
  ] as [unknown, number[]][])("%j gives %j", (stored, expected) => {
    expect(normalizeVersionNumbers(stored)).toEqual(expected);
  });

  it.each([
    ["v1.2.3.4"],
    [[1, 2]],
    [[1, 21]],
    [[1, 2, Number.NaN]],
    [[1, 2, null]],
    [[1, -2, 3]],
    [[1, 2.5, 3]],
    ["1.2."],
    [2],
    [""],
    [[]],
    ["beta"],
    [undefined],
  ] as [unknown][])("refuses %j, naming the field", (stored) => {
    expect(() => normalizeVersionNumbers(stored, "header.version")).toThrow(
      expect.objectContaining({ name: "InvalidVersionError", field: "header.version" }),
    );
  });

  it("cleans module versions to dotted texts", () => {
    expect(cleanVersionText("1,8,0")).toBe("1.8.0");
    expect(cleanVersionText("1.8.0-beta")).toBe("1.8.0");
    expect(cleanVersionText([1, 8, 0])).toBe("1.8.0");
  });
});

describe("dedupeDependencies", () => {
  const cases: [string, ManifestDependency[], ManifestDependency[]][] = [
    ["an empty list stays empty", [], []],
    [
      "the first of two entries with one uuid wins, its version as integers",
      [
        { uuid: "a", version: "1,0,0" },
        { uuid: "a", version: [2, 0, 0] },
      ],
      [{ uuid: "a", version: [1, 0, 0] }],
    ],
    [
      "a later module entry replaces the earlier one in its place",
      [
        { module_name: "@minecraft/server", version: "1.8.0-beta" },
        { uuid: "b", version: [1, 0, 0] },
        { module_name: "@minecraft/server", version: "1.9.0-beta" },
      ],
      [
        { module_name: "@minecraft/server", version: "1.9.0-beta" },
        { uuid: "b", version: [1, 0, 0] },
      ],
    ],
    [
      "a module entry keeps its version text, prerelease tag included",
      [
        { module_name: "@minecraft/server", version: "2.0.0-beta" },
        { module_name: "@minecraft/server-ui", version: "1.4.0-beta.1.21.70-stable" },
        { module_name: "@minecraft/server-gametest", version: [1, 0, 0] },
      ],
      [
        { module_name: "@minecraft/server", version: "2.0.0-beta" },
        { module_name: "@minecraft/server-ui", version: "1.4.0-beta.1.21.70-stable" },
        { module_name: "@minecraft/server-gametest", version: [1, 0, 0] },
      ],
    ],
    [
      "an entry without version keeps having none, other members stay",
      [{ uuid: "c", extra: true } as unknown as ManifestDependency],
      [{ uuid: "c", extra: true } as unknown as ManifestDependency],
    ],
  ];
  it.each(cases)("%s", (_name, input, expected) => {
    expect(dedupeDependencies(input)).toEqual(expected);
  });
});
