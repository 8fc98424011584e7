import { describe, expect, it } from "vitest";
import { editLangFile, packNameLines, type LangLineEdit } from "./langFile";

const bytes = (text: string) => new TextEncoder().encode(text);
const name = (value: string): LangLineEdit => ({
  keys: ["pack.name"],
  line: `pack.name=${value}`,
  whenMissing: "start",
});
const description = (value: string): LangLineEdit => ({
  keys: ["pack.description"],
  line: `pack.description=${value}`,
  whenMissing: "start",
});

describe("editLangFile", () => {
  it.each([
    {
      what: "only the named line changes; empty values, comments, blanks and order stay",
      input: "## made by Ann\npotion.potency.0=\npack.name=Old\n\nitem.a=A = B\n",
      edits: [name("New")],
      output: "## made by Ann\npotion.potency.0=\npack.name=New\n\nitem.a=A = B\n",
    },
    {
      what: "CRLF line ends stay, the edited line's included, and an added line takes them",
      input: "pack.name=Old\r\nitem.a=A\r\n",
      edits: [name("New"), description("Text")],
      output: "pack.description=Text\r\npack.name=New\r\nitem.a=A\r\n",
    },
    {
      what: "a key with blanks around it is found, and a last line without line end keeps having none",
      input: "item.a=A\n  pack.description = old text",
      edits: [description("New")],
      output: "item.a=A\npack.description=New",
    },
    {
      what: "lines to add at the end follow a last line that had no line end",
      input: "item.a=A",
      edits: [{ keys: ["item.b"], line: "item.b=B", whenMissing: "end" } as LangLineEdit],
      output: "item.a=A\nitem.b=B\n",
    },
    {
      what: "a key prefix replaces a line of another key",
      input: "skinpack.Old=Old Skins\nskinpack.Old.by=By Ann\nskin.Old.a=A\n",
      edits: [
        { keys: ["skinpack.New"], keyPrefix: "skinpack.", line: "skinpack.New=New", whenMissing: "start" },
      ] as LangLineEdit[],
      // A longer key under the prefix is a line of its own, and travels.
      output: "skinpack.New=New\nskinpack.Old.by=By Ann\nskin.Old.a=A\n",
    },
    {
      what: "every line of a key is replaced, as the game reads the last",
      input: "pack.name=A\npack.name=B\n",
      edits: [name("C")],
      output: "pack.name=C\npack.name=C\n",
    },
    { what: "an empty file gets the lines", input: "", edits: [name("N")], output: "pack.name=N\n" },
  ])("$what", ({ input, edits, output }) => {
    expect(new TextDecoder().decode(editLangFile(bytes(input), edits))).toBe(output);
  });

  it("keeps a byte-order mark first and bytes that are no UTF-8 as they were", () => {
    const input = Uint8Array.of(
      ...[0xef, 0xbb, 0xbf],
      ...bytes("pack.name=Old\r\nitem.latin1="),
      0xe9,
      0xff,
      ...bytes("\r\n"),
    );
    const output = editLangFile(input, [name("Château"), description("D")]);
    expect([...output]).toEqual([
      ...[0xef, 0xbb, 0xbf],
      ...bytes("pack.description=D\r\npack.name=Château\r\nitem.latin1="),
      0xe9,
      0xff,
      ...bytes("\r\n"),
    ]);
  });
});

describe("packNameLines", () => {
  it.each([
    ["\uFEFFpack.name=My Pack\r\npack.description=  A pack  \r\n", "My Pack", "A pack"],
    ["item=x\n pack.name = Spaced \n", "Spaced", ""],
    ["pack.name\npack.namex=No\n", "", ""],
    ["pack.name=A\npack.name=B", "B", ""],
    ["pack.description=A=B", "", "A=B"],
  ])("%j gives %j and %j", (text, packName, packDescription) => {
    expect(packNameLines(text)).toEqual({ packName, packDescription });
  });
});
