import { describe, expect, it } from "vitest";
import { parseLangText } from "@/import/readers/langTexts";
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

  // A game pack's file: comments, empty values, CRLF, a byte-order mark and a byte that is no UTF-8.
  const encode = (value: string) => new TextEncoder().encode(value);
  const gameFile = (name: string, description: string) =>
    Uint8Array.of(
      ...[0xef, 0xbb, 0xbf],
      ...encode(`## Generated\r\npack.name=${name}\r\npotion.potency.0=\r\n\r\ntile.a.name=A = é\r\nitem.x=`),
      0xe9,
      ...encode(`\r\npack.description=${description}\r\n`),
    );

  it.each([
    ["standard", standardLanguageForm],
    ["texture", textureLanguageForm],
  ])("the %s form edits the pack's own file in place, every other byte as it was", async (_form, form) => {
    const shell = fakeShell();
    shell.files.file("/p/texts/en_US.lang", "");
    const node = shell.files.nodes.get("/p/texts/en_US.lang");
    if (node?.kind === "file") node.bytes = gameFile("Vanilla", "Old");
    const failures: unknown[] = [];
    const read = parseLangText("en_US.lang", new TextDecoder().decode(gameFile("Vanilla", "Old")));
    expect([read.packName, read.packDescription, read.translations]).toEqual(["Vanilla", "Old", []]);
    const edited = { ...read, packName: " Glow ", packDescription: "Bright", inPack: true };
    await writeLanguageFiles(shell.files, "/p/texts/", [edited], form, (_t, error) => failures.push(error));
    expect(shell.files.bytes("/p/texts/en_US.lang")).toEqual(gameFile("Glow", "Bright"));
    expect(failures).toEqual([]);
  });

  it("writes anew a text made here, and reports one whose own file is gone", async () => {
    const shell = fakeShell();
    // A file a text made here finds is a run's earlier output, not the pack's own: written anew.
    shell.files.file("/p/texts/en_US.lang", "pack.name=Earlier run\nskin.Gone.x=X\n");
    const failures: [string, unknown][] = [];
    const texts = [text({}), text({ packTextLanguage: "fr_FR.lang", inPack: true })];
    await writeLanguageFiles(shell.files, "/p/texts/", texts, standardLanguageForm, (t, error) =>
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
