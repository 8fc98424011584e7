import { describe, expect, it } from "vitest";
import { packNameLines } from "./langFile";

// The edits of a file's lines are native (edit_lang_file), tested in tests/native/commands/LangFileTest.cpp.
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
