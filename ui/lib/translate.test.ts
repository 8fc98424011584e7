import { describe, expect, it } from "vitest";
import { translate, type Messages } from "./translate";

const messages: Messages = {
  pack: {
    errors: {
      noPack: "You are not editing a Pack",
      mapPackNeedsName: "You need to set a name for the {{type}}",
    },
  },
  project: { views: { art: { errors: { imageDifferentSize: "Image must be {{correctSize}}" } } } },
  twice: "{{name}} and {{name}} again, not {{other}}",
};

describe("translate", () => {
  it.each([
    ["a text", "pack.errors.noPack", undefined, "You are not editing a Pack"],
    ["a group gives its key", "pack.errors", undefined, "pack.errors"],
    ["an unknown key gives itself", "pack.errors.nothing", undefined, "pack.errors.nothing"],
    ["a path through a text gives its key", "pack.errors.noPack.more", undefined, "pack.errors.noPack.more"],
    ["no prototype member is a text", "constructor", undefined, "constructor"],
    [
      "a placeholder",
      "project.views.art.errors.imageDifferentSize",
      { correctSize: "1920 x 1080px" },
      "Image must be 1920 x 1080px",
    ],
    ["a repeated placeholder", "twice", { name: "Sky" }, "Sky and Sky again, not {{other}}"],
    [
      "a missing value keeps its placeholder",
      "pack.errors.mapPackNeedsName",
      { fileName: "a.png" },
      "You need to set a name for the {{type}}",
    ],
    [
      "an undefined value keeps its placeholder",
      "pack.errors.mapPackNeedsName",
      { type: undefined },
      "You need to set a name for the {{type}}",
    ],
    [
      "a number is written as text",
      "pack.errors.mapPackNeedsName",
      { type: 3 },
      "You need to set a name for the 3",
    ],
    [
      "replacement patterns stay literal",
      "pack.errors.mapPackNeedsName",
      { type: "$& $1 $$" },
      "You need to set a name for the $& $1 $$",
    ],
    [
      "a value that looks like a placeholder is not expanded",
      "twice",
      { name: "{{other}}", other: "X" },
      "{{other}} and {{other}} again, not X",
    ],
  ])("%s", (_case, key, values, expected) => {
    expect(translate(messages, key, values)).toBe(expected);
  });

  it("gives every key itself before a dictionary is loaded", () => {
    expect(translate({}, "home.start")).toBe("home.start");
  });
});
