import { describe, expect, it } from "vitest";
import { foldersLeftOut } from "./leftOutFolders";

describe("foldersLeftOut", () => {
  it.each([
    {
      what: "a pack's node_modules, outermost only, from an archive's names",
      names: [
        "RP/manifest.json",
        "RP/scripts/node_modules/x/index.js",
        "RP/scripts/node_modules/x/node_modules/",
      ],
      left: ["RP/scripts/node_modules"],
    },
    {
      what: "a folder listing's own folder entries",
      names: ["pack/", "pack/manifest.json", "pack/node_modules/", "pack/textures/build/", "pack/target/"],
      left: ["pack/node_modules"],
    },
    {
      what: "a source that is a pack itself",
      names: ["manifest.json", "node_modules/a.js"],
      left: ["node_modules"],
    },
    {
      what: "a repository's own node_modules beside its packs, and a file of that name in a pack",
      names: ["package.json", "node_modules/a.js", "packs/BP/manifest.json", "packs/BP/node_modules"],
      left: [],
    },
  ])("names $what", ({ names, left }) => {
    expect(foldersLeftOut(names)).toEqual(left);
  });
});
