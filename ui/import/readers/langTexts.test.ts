import { afterEach, describe, expect, it, vi } from "vitest";
import { LogManager } from "@/lib/log/LogManager";
import { connectStoreShell } from "@/lib/ports";
import { fakeShell } from "@/lib/testing/fakeShell";
import { parseLangText, readTextFiles } from "./langTexts";
import { archiveOf } from "../testArchive";

afterEach(() => vi.restoreAllMocks());

describe("parseLangText", () => {
  const text = [
    "\uFEFFpack.name=My Pack\r",
    "pack.description=  A pack  \r",
    "description=A=B\r",
    "\r",
    "## a comment\r",
    "empty.value=\r",
    " =orphan\r",
    "item.sword=Sword",
  ].join("\n");

  it("reads a pack's name and description only: its other lines stay in its file", () => {
    expect(parseLangText("en_US.lang", text)).toEqual({
      packTextLanguage: "en_US.lang",
      packName: "My Pack",
      packDescription: "A pack",
      translations: [],
    });
  });

  it("reads a skin pack's lines, split at the first '=' and trimmed, without blank and empty ones", () => {
    expect(parseLangText("en_US.lang", text, "skin").translations).toEqual([
      { key: "description", value: "A=B" },
      { key: "item.sword", value: "Sword" },
    ]);
  });

  it("leaves the name empty for a 'pack.name' line without '='", () => {
    expect(parseLangText("en_US.lang", "pack.name\n").packName).toBe("");
  });

  it("takes the name from a 'skinpack.' key only for skin packs", () => {
    const skins = "skinpack.Pack=Skins\nskin.Pack.steve=Steve";
    expect(parseLangText("en_US.lang", skins, "skin")).toMatchObject({
      packName: "Skins",
      translations: [{ key: "skin.Pack.steve", value: "Steve" }],
    });
    expect(parseLangText("en_US.lang", skins).packName).toBe("");
  });

  it.each([
    [
      "the key of its localization_name, not a longer key below it",
      "MondayHP",
      "MyGO!!!!! & Ave Mujica & GBC",
    ],
    ["without a localization_name, its one-name key", "", "MyGO!!!!! & Ave Mujica & GBC"],
    ["no other pack's key", "Other", "Fallback"],
  ])("names a skin pack by %s", (_what, key, name) => {
    const lines = [
      "pack.name=Fallback",
      "skinpack.MondayHP=MyGO!!!!! & Ave Mujica & GBC",
      "skinpack.MondayHP.by=MondayHP",
      "skin.MondayHP.Anon_1=Anon~LINEBREAK~(MyGO)",
    ].join("\n");
    const record = parseLangText("en_US.lang", lines, "skin", key);
    expect(record.packName).toBe(name);
    // The pack's other lines are no skin's: they stay in its file.
    expect(record.translations).toEqual([{ key: "skin.MondayHP.Anon_1", value: "Anon\n(MyGO)" }]);
  });
});

describe("readTextFiles", () => {
  it("reads archive entries in order under their file names and skips missing ones quietly", async () => {
    const error = vi.spyOn(LogManager, "error").mockResolvedValue();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const archive = await archiveOf({
      "Top/Content/texts/fr_FR.lang": "pack.name=Nom",
      "Top/Content/texts/en_US.lang": "pack.name=Name",
    });
    const source = { archive, basePath: "/d/pack.zip", prefix: "Top/" };
    const texts = await readTextFiles(source, [
      "Content/texts/fr_FR.lang",
      "Content/texts/missing.lang",
      "Content/texts/en_US.lang",
    ]);
    expect(texts.map((t) => [t.packTextLanguage, t.packName])).toEqual([
      ["fr_FR.lang", "Nom"],
      ["en_US.lang", "Name"],
    ]);
    expect(error).not.toHaveBeenCalled();
  });

  it("logs and skips a folder file that cannot be read", async () => {
    const error = vi.spyOn(LogManager, "error").mockResolvedValue();
    const shell = fakeShell();
    shell.files.file("/packs/bp/texts/en_US.lang", "pack.name=BP");
    connectStoreShell(shell);
    const seen: string[] = [];
    const texts = await readTextFiles(
      { archive: null, basePath: "/packs/bp", prefix: null },
      ["texts/gone.lang", "texts/en_US.lang"],
      "pack",
      (path) => seen.push(path),
    );
    expect(texts.map((t) => t.packName)).toEqual(["BP"]);
    expect(seen).toEqual(["texts/gone.lang", "texts/en_US.lang"]);
    expect(error).toHaveBeenCalledWith(
      "[ERROR] [importer] [readTextFiles] → Error reading text file ",
      "texts/gone.lang",
    );
  });

  it.each([
    {
      what: "a pack without texts gets none of the pack listed beside it",
      manifest: "Content/world_template/resource_packs/Plain/manifest.json",
      read: [],
    },
    {
      what: "a pack keeps its own files, those in its texts folder marked as travelling with it",
      manifest: "Content/world_template/resource_packs/Lang/manifest.json",
      read: [
        ["en_US.lang", true],
        ["extra.lang", false],
      ],
    },
    {
      what: "a pack's subpacks keep their own languages",
      manifest: "Content/world_template/resource_packs/Sub/manifest.json",
      read: [["zh_CN.lang", true]],
    },
    {
      what: "a pack at the top takes every file",
      manifest: "manifest.json",
      read: [
        ["en_US.lang", false],
        ["en_US.lang", false],
        ["extra.lang", false],
        ["zh_CN.lang", false],
        ["en_US.lang", false],
        ["en_US.lang", false],
      ],
    },
  ])("$what", async ({ manifest, read }) => {
    const files = {
      "Content/world_template/resource_packs/Lang/texts/en_US.lang": "pack.name=Lang",
      "Content/world_template/resource_packs/Other/texts/en_US.lang": "pack.name=Other",
      "Content/world_template/resource_packs/Lang/texts/sub/extra.lang": "pack.name=Extra",
      "Content/world_template/resource_packs/Sub/texts/zh_CN.lang": "pack.name=中文",
      "Content/world_template/resource_packs/Sub/subpacks/low/texts/en_US.lang": "menu=Menu",
      "Content/world_template/resource_packs/Sub/subpacks/high/texts/en_US.lang": "menu=Menu",
    };
    const archive = await archiveOf(files);
    const source = { archive, basePath: "/d/w.zip", prefix: null };
    const texts = await readTextFiles(source, Object.keys(files), "pack", undefined, manifest);
    expect(texts.map((t) => [t.packTextLanguage, t.inPack === true])).toEqual(read);
  });
});
