import { describe, expect, it } from "vitest";
import { uniqueSkinName } from "./importSkins";

const skin = (name: string, file_name = `${name}.png`) => ({ name, file_name });

describe("uniqueSkinName", () => {
  it.each([
    ["a free name stays", "Red Knight", [skin("Blue Mage")], "Red Knight"],
    ["a taken name is numbered", "Red Knight", [skin("Red Knight")], "Red Knight 2"],
    ["case does not make a name free", "red knight", [skin("Red Knight")], "red knight 2"],
    [
      "a renamed skin still holds its texture",
      "Red Knight",
      [skin("Sir Red", "Red Knight.png")],
      "Red Knight 2",
    ],
    ["taken numbers are skipped", "Red Knight", [skin("Red Knight"), skin("Red Knight 2")], "Red Knight 3"],
  ])("%s", (_, name, taken, expected) => {
    expect(uniqueSkinName(name, taken)).toBe(expected);
  });
});
