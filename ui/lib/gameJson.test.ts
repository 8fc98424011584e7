import { describe, expect, it } from "vitest";
import { parseGameJson } from "./gameJson";

describe("parseGameJson", () => {
  it("reads line and block comments outside strings and keeps slashes inside them", () => {
    const text = `\uFEFF// pack
{ /* block
  over lines */ "url": "https://example.com/a//b", "note": "/* not a comment */", // end
  "quote": "a \\"//\\" b" }`;
    expect(parseGameJson(text)).toEqual({
      url: "https://example.com/a//b",
      note: "/* not a comment */",
      quote: 'a "//" b',
    });
  });

  it.each(["{ /* never closed ", "{ 'single': 1 }", ""])("refuses %j", (text) => {
    expect(() => parseGameJson(text)).toThrow(SyntaxError);
  });
});
