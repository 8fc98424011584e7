// The game's ".lang" files: one "key=value" pair a line. A pack's language
// file travels as it is; the program reads only the lines a rule needs and
// rewrites only the lines it edits, so comments, blank lines, empty values,
// order, line ends and bytes that are no valid UTF-8 reach the package as the
// creator wrote them.
import { concatBytes } from "./bytes";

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
    if (match[1] === "pack.name") packName = match[2].trim();
    else packDescription = match[2].trim();
  }
  return { packName, packDescription };
}

/** One line the program writes into a language file. */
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

const LF = 0x0a;
const CR = 0x0d;
const EQUALS = 0x3d;
const SPACE = 0x20;
const TAB = 0x09;
const decoder = new TextDecoder();
const encoder = new TextEncoder();
const BOM = [0xef, 0xbb, 0xbf];

const startsWithBom = (bytes: Uint8Array): boolean =>
  bytes.length >= 3 && bytes[0] === BOM[0] && bytes[1] === BOM[1] && bytes[2] === BOM[2];

/**
 * The file with the edits applied: each line an edit names is replaced by the
 * edit's line (its line end kept), edits that found no line are added, and
 * every other byte stays as it was. Added lines take the file's own line end
 * (CRLF when its first line ends so).
 */
export function editLangFile(bytes: Uint8Array, edits: readonly LangLineEdit[]): Uint8Array {
  const byKey = new Map<string, number>();
  edits.forEach((edit, index) => {
    for (const key of edit.keys) if (!byKey.has(key)) byKey.set(key, index);
  });
  const prefixed = edits.flatMap((edit, index) => (edit.keyPrefix ? [[edit.keyPrefix, index] as const] : []));
  // Only a line that can hold one of the keys has its key decoded: a game
  // pack's file has thousands of lines and the edits name two of them.
  const firstBytes = new Set<number>();
  let anyFirst = false;
  for (const key of [...byKey.keys(), ...prefixed.map(([prefix]) => prefix)]) {
    const code = key.charCodeAt(0);
    if (Number.isNaN(code) || code > 0x7f) anyFirst = true;
    else firstBytes.add(code);
  }
  const used = new Set<number>();
  const chunks: Uint8Array[] = [];
  const bom = startsWithBom(bytes) ? 3 : 0;
  let copiedTo = bom;
  let lineEnd: Uint8Array | null = null;

  for (let start = bom; start < bytes.length;) {
    const newline = bytes.indexOf(LF, start);
    const end = newline === -1 ? bytes.length : newline;
    const contentEnd = end > start && bytes[end - 1] === CR ? end - 1 : end;
    lineEnd ??= newline === -1 ? null : contentEnd < end ? Uint8Array.of(CR, LF) : Uint8Array.of(LF);
    let first = start;
    while (first < contentEnd && (bytes[first] === SPACE || bytes[first] === TAB)) first++;
    const candidate = anyFirst || firstBytes.has(bytes[first]) || bytes[first] === BOM[0];
    const equals = candidate ? bytes.indexOf(EQUALS, first) : -1;
    if (equals !== -1 && equals < contentEnd) {
      const key = decoder
        .decode(bytes.subarray(start, equals))
        .replace(/^\uFEFF/, "")
        .trim();
      let index = byKey.get(key);
      // A prefix stands for one more key segment: "skinpack." matches the pack's name
      // line "skinpack.Old", never a line of its own such as "skinpack.Old.by".
      if (index === undefined) {
        index = prefixed.find(
          ([prefix]) => key.startsWith(prefix) && !key.slice(prefix.length).includes("."),
        )?.[1];
      }
      if (index !== undefined) {
        chunks.push(bytes.subarray(copiedTo, start), encoder.encode(edits[index].line));
        copiedTo = contentEnd;
        used.add(index);
      }
    }
    start = end + 1;
  }
  chunks.push(bytes.subarray(copiedTo));

  const eol = lineEnd ?? Uint8Array.of(LF);
  const missing = (place: LangLineEdit["whenMissing"]) =>
    edits.filter((edit, index) => edit.whenMissing === place && !used.has(index));
  const head = missing("start").flatMap((edit) => [encoder.encode(edit.line), eol]);
  const tail = missing("end").flatMap((edit) => [encoder.encode(edit.line), eol]);
  // A last line without its line end gets one before the added lines.
  if (tail.length > 0 && bytes.length > bom && bytes[bytes.length - 1] !== LF) tail.unshift(eol);
  return concatBytes([bytes.subarray(0, bom), ...head, ...chunks, ...tail]);
}

/** Every line of a language file as key and value, both trimmed; lines without "=" are left out. */
export function langLines(text: string): { key: string; value: string }[] {
  const lines: { key: string; value: string }[] = [];
  for (const line of text.split("\n")) {
    const key = langLineKey(line);
    if (key === null) continue;
    lines.push({ key, value: line.slice(line.indexOf("=") + 1).trim() });
  }
  return lines;
}
