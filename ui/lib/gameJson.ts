// The game reads its JSON files with comments allowed; creators' files use them.

/**
 * The text with every `//` line comment and `/* … *\/` block comment outside
 * strings blanked out (line ends kept, so parse errors still point at the
 * right line) and a leading byte-order mark dropped.
 */
export function stripJsonComments(text: string): string {
  const source = text.replace(/^\uFEFF/, "");
  let result = "";
  let at = 0;
  let inString = false;
  while (at < source.length) {
    const char = source[at];
    if (inString) {
      result += char;
      if (char === "\\" && at + 1 < source.length) {
        result += source[at + 1];
        at += 2;
        continue;
      }
      if (char === '"') inString = false;
      at += 1;
      continue;
    }
    if (char === '"') {
      inString = true;
      result += char;
      at += 1;
      continue;
    }
    const next = source[at + 1];
    if (char === "/" && next === "/") {
      const end = source.indexOf("\n", at);
      at = end < 0 ? source.length : end;
      continue;
    }
    if (char === "/" && next === "*") {
      const end = source.indexOf("*/", at + 2);
      if (end < 0) throw new SyntaxError("Unterminated comment in JSON text");
      result += source.slice(at, end + 2).replace(/[^\n]/g, " ");
      at = end + 2;
      continue;
    }
    result += char;
    at += 1;
  }
  return result;
}

/** JSON as the game reads it: comments allowed. Throws a SyntaxError on anything else. */
export function parseGameJson(text: string): unknown {
  return JSON.parse(stripJsonComments(text));
}
