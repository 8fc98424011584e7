import { describe, expect, it } from "vitest";
import { langLine, langLines, packNameLines } from "./langFile";

// The edits of a file's lines are native (edit_lang_file), tested in tests/native/commands/LangFileTest.cpp.
describe("packNameLines", () => {
  it.each([
    ["\uFEFFpack.name=My Pack\r\npack.description=  A pack  \r\n", "My Pack", "A pack"],
    ["item=x\n pack.name = Spaced \n", "Spaced", ""],
    ["pack.name\npack.namex=No\n", "", ""],
    ["pack.name=A\npack.name=B", "B", ""],
    ["pack.description=A=B", "", "A=B"],
    ["pack.description=By Ann~LINEBREAK~§lJoin us!~LINEBREAK~\r\n", "", "By Ann\n§lJoin us!\n"],
  ])("%j gives %j and %j", (text, packName, packDescription) => {
    expect(packNameLines(text)).toEqual({ packName, packDescription });
  });

  it("reads every line's ~LINEBREAK~ as a line break", () => {
    expect(langLines("skin.P.a=Line~LINEBREAK~two\n")).toEqual([{ key: "skin.P.a", value: "Line\ntwo" }]);
  });
});

describe("langLine", () => {
  it.each([
    [
      "a value's line breaks of every kind",
      "pack.description",
      "A\nB\r\nC\rD",
      "pack.description=A~LINEBREAK~B~LINEBREAK~C~LINEBREAK~D",
    ],
    ["outer blanks trimmed, a break at an end kept", " pack.name ", "  Name\n ", "pack.name=Name~LINEBREAK~"],
    ["a value already in the file's form", "k", "A~LINEBREAK~B", "k=A~LINEBREAK~B"],
    ["no value", "k", undefined, "k="],
  ])("%s", (_what, key, value, line) => {
    expect(langLine(key, value)).toBe(line);
  });

  it("reads back what it wrote", () => {
    const value = "By Ann\nUI by Bob\n";
    const line = langLine("pack.description", value);
    expect(packNameLines(line).packDescription).toBe(value);
  });
});
