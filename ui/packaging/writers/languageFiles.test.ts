import { describe, expect, it } from "vitest";
import type { PackText } from "@/model/types";
import { fakeShell } from "@/lib/testing/fakeShell";
import {
  fillEmptyPackTexts,
  MissingLanguageFileError,
  languageFileName,
  languageList,
  skinLanguageForm,
  standardLanguageForm,
  textureLanguageForm,
  writeLanguageFiles,
} from "./languageFiles";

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

  it("writes anew a text made here, and reports one whose own file is gone", async () => {
    const shell = fakeShell();
    // A file a text made here finds is a run's earlier output, not the pack's own: written anew.
    shell.files.file("/p/texts/en_US.lang", "pack.name=Earlier run\nskin.Gone.x=X\n");
    const failures: [string, unknown][] = [];
    const texts = [text({}), text({ packTextLanguage: "fr_FR.lang", inPack: true })];
    await writeLanguageFiles(shell, "/p/texts/", texts, standardLanguageForm, (t, error) =>
      failures.push([t.packTextLanguage, error]),
    );
    expect(shell.files.text("/p/texts/en_US.lang")).toBe("pack.name=Castle\npack.description=A keep\n");
    expect(shell.files.text("/p/texts/fr_FR.lang")).toBe("pack.name=Castle\npack.description=A keep\n");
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
