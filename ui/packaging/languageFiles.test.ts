import { describe, expect, it } from "vitest";
import { parseLangText } from "@/import/langTexts";
import type { PackText } from "@/model/types";
import {
  fillEmptyPackTexts,
  languageFileName,
  languageList,
  skinLanguageForm,
  standardLanguageForm,
  textureLanguageForm,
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
    expect(standardLanguageForm(sample)).toBe(
      "pack.name=Castle\npack.description=A keep\nskin.Old.knight=Knight\nplain=Plain\n",
    );
    expect(textureLanguageForm(text({}))).toBe("pack.name=Castle\npack.description=A keep");
    expect(textureLanguageForm(sample)).toBe(standardLanguageForm(sample));
    expect(skinLanguageForm("Heroes")(sample)).toBe(
      "skinpack.Heroes=Castle\nskin.Heroes.knight=Knight\nskin.Heroes.plain=Plain\n",
    );
  });

  it.each([
    ["standard", standardLanguageForm],
    ["texture", textureLanguageForm],
  ])("the %s form writes back every translation a pack's language file held", (_form, form) => {
    const lines = ["pack.name=Glow", "pack.description=Bright blocks"];
    for (let i = 0; i < 3000; i++) lines.push(`tile.block_${i}.name=Block ${i} = café`);
    const read = parseLangText("en_US.lang", lines.join("\r\n"));
    expect(form(read)).toBe(`${lines.join("\n")}\n`);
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
