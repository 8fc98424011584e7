// The game's ".lang" files: one "key=value" pair a line. A pack's language
// file travels as it is; the program reads only the lines a rule needs and
// rewrites only the lines it edits (natively, in place: the native
// "edit_lang_file" applies `LangLineEdit`s), so comments, blank lines, empty
// values, order, line ends and bytes that are no valid UTF-8 reach the package
// as the creator wrote them.

/**
 * How the game's own language files write a line break inside a value: the
 * game reads one line per key, so a raw break would cut the value there.
 */
export const LANG_LINE_BREAK = "~LINEBREAK~";

const LINE_BREAKS = /\r\n|\n|\r/g;

/**
 * A value or key as a language file holds it: every line break (CRLF, LF or
 * CR) written as "~LINEBREAK~", then the outer white space trimmed, so that a
 * break at either end is kept as the creator wrote it.
 */
export function langFileText(value: string | null | undefined): string {
  return (value ?? "").replace(LINE_BREAKS, LANG_LINE_BREAK).trim();
}

/** A value read from a language file as the creator meant it: each "~LINEBREAK~" a line break. */
export function readLangValue(value: string): string {
  return value.replaceAll(LANG_LINE_BREAK, "\n");
}

/** The line "key=value" of a language file, both as the file holds them. */
export function langLine(key: string | null | undefined, value: string | null | undefined): string {
  return `${langFileText(key)}=${langFileText(value)}`;
}

/** The key of a line: the text before its first "=", trimmed (a byte-order mark too); null without "=". */
export function langLineKey(line: string): string | null {
  const at = line.indexOf("=");
  return at === -1
    ? null
    : line
        .slice(0, at)
        .replace(/^\uFEFF/, "")
        .trim();
}

/** The keys of a pack's own name and description lines. */
export const PACK_NAME_KEYS = ["pack.name", "pack.description"] as const;

// A "pack.name" or "pack.description" line, wherever it is in the file.
const PACK_LINE = /^[^\S\n]*(?:\uFEFF[^\S\n]*)?(pack\.name|pack\.description)[^\S\n]*=([^\n]*)$/gm;

/**
 * The pack's name and description lines of a language file's text, found
 * without splitting the file into lines (a game pack's file holds thousands).
 * The last line of a key wins, as in the game.
 */
export function packNameLines(text: string): { packName: string; packDescription: string } {
  let packName = "";
  let packDescription = "";
  for (const match of text.matchAll(PACK_LINE)) {
    if (match[1] === "pack.name") packName = readLangValue(match[2].trim());
    else packDescription = readLangValue(match[2].trim());
  }
  return { packName, packDescription };
}

/**
 * One line the program writes into a language file. The key of a file's line
 * is read as `langLineKey` reads it, with bytes that are no UTF-8 as U+FFFD;
 * of edits naming one key the first wins.
 */
export interface LangLineEdit {
  /** The keys of the lines it replaces, each in its place. */
  keys: readonly string[];
  /** Also replaces every line whose key is this prefix and one more segment (no further "."). */
  keyPrefix?: string;
  /** The line written in their place, without its line end. */
  line: string;
  /** Where the line goes when the file has none of those lines. */
  whenMissing: "start" | "end";
}

/**
 * Every line of a language file as key and value, both trimmed, the value's
 * "~LINEBREAK~" read as line breaks; lines without "=" are left out.
 */
export function langLines(text: string): { key: string; value: string }[] {
  const lines: { key: string; value: string }[] = [];
  for (const line of text.split("\n")) {
    const key = langLineKey(line);
    if (key === null) continue;
    lines.push({ key, value: readLangValue(line.slice(line.indexOf("=") + 1).trim()) });
  }
  return lines;
}
