import { describe, expect, it } from "vitest";
import { createDefaultTexturePack } from "@/model/defaults";
import type { PackText } from "@/model/types";
import { fakeShell } from "@/lib/testing/fakeShell";
import {
  fillEmptyPackTexts,
  MissingLanguageFileError,
  languageFileName,
  languageList,
  namesByLanguageKey,
  skinLanguageForm,
  standardLanguageForm,
  textureLanguageForm,
  writeLanguageFiles,
  writtenTexts,
} from "./languageFiles";
import { packageTexturePack } from "./texturePack";
import { bareProject, OUT, writerRun, type WriterRun } from "./writerTesting";

const text = (fields: Partial<PackText>): PackText => ({
  packTextLanguage: "en_US.lang",
  packName: " Castle ",
  packDescription: " A keep ",
  translations: [],
  ...fields,
});

describe("language files", () => {
  it("appends .lang only once and lists the names without it", () => {
    const texts = [text({ packTextLanguage: "fr_FR" }), text({ packTextLanguage: "en_US.lang" })];
    expect(texts.map(languageFileName)).toEqual(["fr_FR.lang", "en_US.lang"]);
    expect(languageList(texts)).toEqual(["fr_FR", "en_US"]);
  });

  it("writes the three forms with their line ends", () => {
    const sample = text({
      translations: [
        { key: " skin.Old.knight ", value: " Knight " },
        { key: "plain", value: "Plain" },
      ],
    });
    expect(standardLanguageForm.create(sample)).toBe(
      "pack.name=Castle\npack.description=A keep\nskin.Old.knight=Knight\nplain=Plain\n",
    );
    expect(textureLanguageForm.create(text({}))).toBe("pack.name=Castle\npack.description=A keep");
    expect(textureLanguageForm.create(sample)).toBe(standardLanguageForm.create(sample));
    expect(skinLanguageForm("Heroes").create(sample)).toBe(
      "skinpack.Heroes=Castle\nskin.Heroes.knight=Knight\nskin.Heroes.plain=Plain\n",
    );
  });

  it.each([
    ["standard", standardLanguageForm],
    ["texture", textureLanguageForm],
  ])(
    "the %s form has the pack's own file edited natively, never reading it into the page",
    async (_f, form) => {
      const shell = fakeShell();
      shell.files.file("/p/texts/en_US.lang", "## Generated\r\npack.name=Vanilla\r\n");
      const failures: unknown[] = [];
      const edited = text({
        packName: " Glow ",
        packDescription: "Bright",
        translations: [{ key: " item.x ", value: " X " }],
        inPack: true,
      });
      await writeLanguageFiles(shell, "/p/texts/", [edited], form, (_t, error) => failures.push(error));
      expect(shell.langEdits).toEqual([
        {
          path: "/p/texts/en_US.lang",
          edits: [
            { keys: ["pack.name"], line: "pack.name=Glow", whenMissing: "start" },
            { keys: ["pack.description"], line: "pack.description=Bright", whenMissing: "start" },
            { keys: ["item.x"], line: "item.x=X", whenMissing: "end" },
          ],
        },
      ]);
      expect(shell.files.operations).toEqual([]);
      expect(failures).toEqual([]);
    },
  );

  it("writes anew a text made here, and reports one whose own file is gone without writing it", async () => {
    const shell = fakeShell();
    // A file a text made here finds is a run's earlier output, not the pack's own: written anew.
    shell.files.file("/p/texts/en_US.lang", "pack.name=Earlier run\nskin.Gone.x=X\n");
    const failures: [string, unknown][] = [];
    const texts = [text({}), text({ packTextLanguage: "fr_FR.lang", inPack: true })];
    await writeLanguageFiles(shell, "/p/texts/", texts, standardLanguageForm, (t, error) =>
      failures.push([t.packTextLanguage, error]),
    );
    expect(shell.files.text("/p/texts/en_US.lang")).toBe("pack.name=Castle\npack.description=A keep\n");
    // A stand-in would be taken for the pack's own file by the next run.
    expect(shell.files.text("/p/texts/fr_FR.lang")).toBeUndefined();
    expect(failures).toEqual([["fr_FR.lang", expect.any(MissingLanguageFileError)]]);
  });

  const fr = (fields: Partial<PackText> = {}) => text({ packTextLanguage: "fr_FR.lang", ...fields });
  it.each([
    {
      what: "a blank second language takes the default text's name and description",
      texts: [text({}), fr({ packName: " ", packDescription: "" })],
      header: ["pack.name", "pack.description"],
      expected: [
        [" Castle ", " A keep "],
        [" Castle ", " A keep "],
      ],
    },
    {
      what: "the default text is found by its language, not its place",
      texts: [fr({ packName: "" }), text({ packName: "Château" })],
      header: ["pack.name", "pack.description"],
      expected: [
        ["Château", " A keep "],
        ["Château", " A keep "],
      ],
    },
    {
      what: "a blank default text takes a real header name, and the others follow it",
      texts: [text({ packName: "  ", packDescription: "Kept" }), fr({ packName: "", packDescription: "" })],
      header: ["Header name", "Header text"],
      expected: [
        ["Header name", "Kept"],
        ["Header name", "Kept"],
      ],
    },
    {
      what: "a header that only names the key never becomes the text",
      texts: [text({ packName: "", packDescription: "" }), fr({ packName: "" })],
      header: ["pack.name", " pack.description "],
      expected: [
        ["", ""],
        ["", " A keep "],
      ],
    },
  ])("$what", ({ texts, header: [name, description], expected }) => {
    const filled = fillEmptyPackTexts(texts, name, description);
    expect(filled.map((entry) => [entry.packName, entry.packDescription])).toEqual(expected);
  });
});

describe("the English text", () => {
  const zh = text({ packTextLanguage: "zh_CN.lang", packName: "发光", packDescription: "亮", inPack: true });
  it.each([
    [
      "is added from the first text when none is English",
      [zh, text({ packTextLanguage: "fr_FR" })],
      true,
      ["zh_CN", "fr_FR", "en_US"],
    ],
    ["is not added for a pack its manifest names itself", [zh], false, ["zh_CN"]],
    ["is found in any letter case", [text({ packTextLanguage: "en_us.lang" }), zh], true, ["en_us", "zh_CN"]],
    [
      "is one of two texts of one file, the first",
      [text({}), zh, text({ packName: "Again" })],
      true,
      ["en_US", "zh_CN"],
    ],
    ["is not made up for a pack without texts", [], true, []],
  ])("%s", (_what, texts, namesByKey, languages) => {
    const written = writtenTexts(texts, namesByKey);
    expect(languageList(written)).toEqual(languages);
    expect(written[0]?.packName).toBe(texts[0]?.packName);
    const english = written.find(
      (entry) => entry.packTextLanguage === "en_US.lang" && !texts.includes(entry),
    );
    if (english) expect(english).toEqual({ ...zh, packTextLanguage: "en_US.lang", inPack: undefined });
  });

  it.each([
    [{ name: "pack.name", description: "x" }, true],
    [{ name: " My Pack ", description: " pack.description " }, true],
    [{ name: "My Pack", description: "Mine" }, false],
  ])("a header %j names the pack by key: %s", (header, names) => {
    expect(namesByLanguageKey({ header } as never)).toBe(names);
  });
});

/**
 * What the game reads of the language files a writer left in `folder`: each
 * file's lines the writer wrote (the whole file it created, the lines it had
 * set in a file the pack brought) must be blank, "##" comments or key=value
 * lines, each key once, and "languages.json" must list each language once.
 */
function gameReadFaults(test: WriterRun, folder: string): string[] {
  const faults: string[] = [];
  const files = test.shell.files;
  for (const path of files
    .paths()
    .filter((entry) => entry.startsWith(`${folder}/`) && entry.endsWith(".lang"))) {
    const edit = test.shell.langEdits.find((entry) => entry.path === path);
    const lines = edit ? edit.edits.map((entry) => entry.line) : (files.text(path) ?? "").split("\n");
    const keys = new Set<string>();
    for (const line of lines) {
      if (line.trim() === "" || line.trim().startsWith("##")) continue;
      const key = line.slice(0, line.indexOf("=")).trim();
      if (!line.includes("=") || key === "" || /[\r\n]/.test(line))
        faults.push(`${path}: ${JSON.stringify(line)}`);
      else if (keys.has(key)) faults.push(`${path}: ${key} twice`);
      keys.add(key);
    }
  }
  const languages = test.json(`${folder}/languages.json`) as string[];
  if (new Set(languages).size !== languages.length)
    faults.push(`languages.json lists ${languages.join(", ")}`);
  return faults;
}

describe("every language file a writer writes is one the game reads", () => {
  const PACK = `${OUT}/Content/resource_packs/Glow`;
  const lang = (language: string, fields: Partial<PackText> = {}) =>
    text({ packTextLanguage: `${language}.lang`, packName: "", packDescription: "", ...fields });
  const SUBPACK_FILES = {
    "subpacks/low/texts/en_US.lang": "## low\nmenu.low=Menu\n",
    "subpacks/low/texts/zh_CN.lang": "menu.low=菜单\n",
    "subpacks/low/texts/languages.json": '["en_US", "zh_CN"]',
  };
  it.each([
    {
      what: "a description with line breaks, from the manifest",
      staged: {},
      texts: [lang("en_US", { packName: "Glow" })],
      description: "Original textures by Ann\nUI Code by Bob\r\n§lJoin us!",
      english:
        "pack.name=Glow\npack.description=Original textures by Ann~LINEBREAK~UI Code by Bob~LINEBREAK~§lJoin us!",
      languages: ["en_US"],
      edited: {},
    },
    {
      what: "a value read from a ~LINEBREAK~ of the pack's own file",
      staged: { "texts/en_US.lang": "pack.name=Glow\npack.description=By Ann~LINEBREAK~UI by Bob\n" },
      texts: [lang("en_US", { packName: "Glow", packDescription: "By Ann\nUI by Bob", inPack: true })],
      description: "",
      english: "pack.name=Glow\npack.description=By Ann~LINEBREAK~UI by Bob\n",
      languages: ["en_US"],
      edited: { en_US: ["pack.name=Glow", "pack.description=By Ann~LINEBREAK~UI by Bob"] },
    },
    {
      what: "a pack with only a non-English language",
      staged: { "texts/zh_CN.lang": "pack.name=发光方块\nitem.glow=发光\n" },
      texts: [lang("zh_CN", { packName: "发光方块", inPack: true })],
      description: "Bright\nores",
      english: "pack.name=发光方块\npack.description=Bright~LINEBREAK~ores",
      languages: ["zh_CN", "en_US"],
      edited: { zh_CN: ["pack.name=发光方块", "pack.description=Bright~LINEBREAK~ores"] },
    },
    {
      // The import gives such a pack an English text of its manifest's name.
      what: "a pack with languages only in its subpacks",
      staged: SUBPACK_FILES,
      texts: [lang("en_US", { packName: "Glow", packDescription: "Bright" })],
      description: "",
      english: "pack.name=Glow\npack.description=Bright",
      languages: ["en_US"],
      edited: {},
    },
    {
      what: "a duplicate language in the input's languages.json, and an older project's duplicate text",
      staged: {
        "texts/languages.json": '["en_US", "en_US", "fr_FR"]',
        "texts/en_US.lang": "pack.name=Glow\n",
        "texts/fr_FR.lang": "pack.name=Lueur\n",
      },
      texts: [
        lang("en_US", { packName: "Glow", inPack: true }),
        lang("fr_FR", { packName: "Lueur", inPack: true }),
        lang("en_US", { packName: "Glow again" }),
      ],
      description: "Bright",
      english: "pack.name=Glow\n",
      languages: ["en_US", "fr_FR"],
      edited: {
        en_US: ["pack.name=Glow", "pack.description=Bright"],
        fr_FR: ["pack.name=Lueur", "pack.description=Bright"],
      },
    },
  ])("$what", async ({ staged, texts, description, english, languages, edited }) => {
    const test = writerRun();
    const files = test.shell.files;
    for (const [name, content] of Object.entries(staged)) files.file(`${PACK}/${name}`, content);
    const pack = createDefaultTexturePack();
    pack.manifest.header = { ...pack.manifest.header, name: "Glow", description, version: [1, 0, 0] };
    pack.texts = texts;
    const project = bareProject({ texturePack: pack });

    const result = await packageTexturePack(
      project,
      test.addError,
      test.addInfo,
      "Glow",
      test.setPackagingError,
      true,
    );

    expect(result).toEqual({ success: true });
    expect(gameReadFaults(test, `${PACK}/texts`)).toEqual([]);
    expect(test.json(`${PACK}/texts/languages.json`)).toEqual(languages);
    const edits = test.shell.langEdits.map(({ path, edits: lines }) => [
      path.slice(`${PACK}/texts/`.length, -".lang".length),
      lines.map((entry) => entry.line),
    ]);
    expect(Object.fromEntries(edits)).toEqual(edited);
    // The English file made here, or the pack's own (whose lines the native edit sets, the fake keeps).
    expect(files.text(`${PACK}/texts/en_US.lang`)).toBe(english);
    // Only the root's languages: nothing is written into a subpack, or beside the root's own.
    expect(files.operations.filter((entry) => entry.includes("/subpacks/"))).toEqual([]);
    for (const [name, content] of Object.entries(SUBPACK_FILES))
      if (name in staged) expect(files.text(`${PACK}/${name}`)).toBe(content);
    const rootLanguages = files
      .paths()
      .filter((entry) => entry.startsWith(`${PACK}/texts/`) && entry.endsWith(".lang"))
      .map((entry) => entry.slice(`${PACK}/texts/`.length, -".lang".length));
    expect(rootLanguages.sort()).toEqual([...languages].sort());
    expect(test.errors).toEqual([]);
  });
});
