import { afterEach, describe, expect, it, vi } from "vitest";
import { connectStoreShell } from "@/lib/ports";
import { fakeShell } from "@/lib/testing/fakeShell";
import type { PackText } from "@/model/types";
import { getDefaultLangIndex, getSkinDefaultName, readDirRecursive, unsanitizedPath } from "./helpers";

const text = (packTextLanguage: string, translations: PackText["translations"] = []): PackText => ({
  packTextLanguage,
  packName: "",
  packDescription: "",
  translations,
});

afterEach(() => vi.restoreAllMocks());

describe("unsanitizedPath", () => {
  it.each([
    ["no prefix", "Content/a.json", "/x/pack.zip", null, "Content/a.json"],
    ["empty prefix", "Content/a.json", "/x/pack.zip", "", "Content/a.json"],
    ["empty path", "", "/x/pack.zip", "MyPack/", "MyPack/"],
    ["folder picked inside the prefix", "Content/a.json", "/home/u/MyPack", "MyPack/", "Content/a.json"],
    ["folder with a trailing slash", "Content/a.json", "/home/u/MyPack/", "MyPack", "Content/a.json"],
    ["archive file", "Content/a.json", "/home/u/Downloads/pack.zip", "MyPack/", "MyPack/Content/a.json"],
    [
      "a folder name that only begins with the prefix",
      "Content/a",
      "/home/u/MyPackages",
      "MyPack/",
      "MyPack/Content/a",
    ],
    ["a nested prefix", "Content/a", "/home/u/Top/Inner", "Top/Inner/", "Content/a"],
  ])("%s", (_case, path, basePath, prefix, expected) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(unsanitizedPath(path, basePath, prefix)).toBe(expected);
  });

  it("reports on the console when it puts the prefix back", () => {
    const report = vi.spyOn(console, "error").mockImplementation(() => undefined);
    unsanitizedPath("Content/a", "/d/pack.zip", "MyPack/");
    expect(report).toHaveBeenCalledWith(
      "[ERROR] [unsanitizedPath] → Sanitized path does not include path to replace",
      "Content/a",
      "/d/pack.zip",
      "MyPack/",
    );
  });
});

describe("readDirRecursive", () => {
  it("lists the whole tree in one native call, a sub-folder's entries right after it", async () => {
    const shell = fakeShell();
    shell.files
      .file("/src/manifest.json", "{}")
      .dir("/src/texts")
      .file("/src/texts/en_US.lang", "")
      .dir("/src/texts/deep")
      .file("/src/texts/deep/x.txt", "")
      .file("/src/z.png", "")
      .link("/src/loop", "/src");
    connectStoreShell(shell);

    const entries = await readDirRecursive("/src");
    expect(entries.map((entry) => [entry.name, entry.isDirectory])).toEqual([
      ["manifest.json", false],
      ["texts", true],
      ["texts/en_US.lang", false],
      ["texts/deep", true],
      ["texts/deep/x.txt", false],
      ["z.png", false],
      ["loop", false],
    ]);
    expect(entries.find((entry) => entry.name === "loop")?.isSymlink).toBe(true);
    expect(shell.invoked).toEqual(["list_folder"]);
  });
});

describe("getDefaultLangIndex", () => {
  it.each([
    [[text("fr_FR.lang"), text("EN_us.LANG"), text("en_US.lang")], 1],
    [[text("fr_FR.lang"), text("de_DE.lang")], 0],
    [[], 0],
  ])("%#", (texts, expected) => expect(getDefaultLangIndex(texts)).toBe(expected));
});

describe("getSkinDefaultName", () => {
  const key = (value: string) => [{ key: "skin.Pack.steve", value }];

  it("takes the translation of the first text only, even when another is the default", () => {
    const texts = [text("fr_FR.lang", key("Steve FR")), text("en_US.lang", key("Steve EN"))];
    expect(getSkinDefaultName(texts, "steve", "Pack")).toBe("Steve FR");
    expect(getSkinDefaultName([text("fr_FR.lang"), texts[1]], "steve", "Pack")).toBe("steve");
  });

  it("falls back to the skin's name without texts", () => {
    expect(getSkinDefaultName([], "alex", "Pack")).toBe("alex");
  });
});
