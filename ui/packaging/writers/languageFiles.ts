import { getDefaultTextLanguage } from "@/model/naming";
import type { Manifest, PackText } from "@/model/types";
import { langLine, type LangLineEdit } from "@/lib/langFile";
import { mapInFlight } from "@/lib/mapInFlight";
import type { FileStore, StoreShell } from "@/lib/ports";
import { filePath, safeEntryName } from "@/packaging/layout";
import { toPackageJson } from "./packageJson";

export const LANGUAGES_FILE = "languages.json";
const LANG_EXTENSION = ".lang";
/** Language files written at once. */
const WRITES_IN_FLIGHT = 4;

const trimmed = (value: string | undefined | null): string => (value ?? "").trim();
const isBlank = (value: string | undefined | null): boolean => trimmed(value) === "";

/** The language file name of a text: its language with ".lang" appended unless it has it. */
export function languageFileName(text: PackText): string {
  const language = text.packTextLanguage ?? "";
  return language.endsWith(LANG_EXTENSION) ? language : language + LANG_EXTENSION;
}

/** The entries of "languages.json": the file names without any ".lang", in text order, each once. */
export function languageList(texts: readonly PackText[]): string[] {
  return [...new Set(texts.map((text) => languageFileName(text).replaceAll(LANG_EXTENSION, "")))];
}

const ENGLISH_FILE = "en_US.lang";
const isEnglish = (text: PackText): boolean =>
  languageFileName(text).toLowerCase() === ENGLISH_FILE.toLowerCase();

/**
 * The texts a `texts/` folder is written from: one per language file (of two
 * texts of one file the first, as the two writes would race for it), and, when
 * the manifest names the pack by a key of its language files, an English text
 * where the pack has none, with the name and description of its first text:
 * the game falls back to English for every language a pack lacks, and would
 * show the bare key.
 */
export function writtenTexts(texts: readonly PackText[], namesByKey: boolean): PackText[] {
  const seen = new Set<string>();
  const once = texts.filter((text) => {
    const name = languageFileName(text);
    if (seen.has(name)) return false;
    seen.add(name);
    return true;
  });
  const first = once[0];
  if (!namesByKey || !first || once.some(isEnglish)) return once;
  return [
    ...once,
    {
      packTextLanguage: ENGLISH_FILE,
      packName: first.packName,
      packDescription: first.packDescription,
      translations: [],
    },
  ];
}

/**
 * How a text becomes its language file: the whole file for a text the pack
 * does not hold a file of, or the lines to set in the file it holds.
 */
export interface LanguageForm {
  create(text: PackText): string;
  edits(text: PackText): LangLineEdit[];
}

const keyOf = (line: string): string => line.slice(0, line.indexOf("="));

/** The lines with each key once, the first of a key kept: the game reads one line per key. */
function onePerKey(lines: readonly string[]): string[] {
  const seen = new Set<string>();
  return lines.filter((entry) => {
    const key = keyOf(entry);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** The edits with each key once, the first kept: a later edit of a key would add a second line of it. */
function onePerEditedKey(edits: readonly LangLineEdit[]): LangLineEdit[] {
  const seen = new Set<string>();
  return edits.filter((edit) => {
    const fresh = edit.keys.some((key) => !seen.has(key));
    edit.keys.forEach((key) => seen.add(key));
    return fresh;
  });
}

const nameLines = (text: PackText): [string, string] => [
  langLine("pack.name", text.packName),
  langLine("pack.description", text.packDescription),
];

/** The name and description lines in place (first in the file when missing), and every translation. */
function packEdits(text: PackText): LangLineEdit[] {
  const [name, description] = nameLines(text);
  return onePerEditedKey([
    { keys: ["pack.name"], line: name, whenMissing: "start" },
    { keys: ["pack.description"], line: description, whenMissing: "start" },
    ...(text.translations ?? []).map(({ key, value }) => ({
      keys: [trimmed(key)],
      line: langLine(key, value),
      whenMissing: "end" as const,
    })),
  ]);
}

/** Name, description, then every translation; each line ends with LF. */
export const standardLanguageForm: LanguageForm = {
  create: (text) =>
    onePerKey([
      ...nameLines(text),
      ...(text.translations ?? []).map(({ key, value }) => langLine(key, value)),
    ])
      .map((entry) => `${entry}\n`)
      .join(""),
  edits: packEdits,
};

/**
 * Name and description without a line end after the last line; a pack's own
 * translations follow in the standard form, so none of them is lost.
 */
export const textureLanguageForm: LanguageForm = {
  create: (text) =>
    (text.translations ?? []).length > 0 ? standardLanguageForm.create(text) : nameLines(text).join("\n"),
  edits: packEdits,
};

/** The skin pack's name and one line per skin, keyed below the pack name; each line ends with LF. */
export function skinLanguageForm(packName: string): LanguageForm {
  const lines = (text: PackText): string[] =>
    onePerKey([
      langLine(`skinpack.${packName}`, text.packName),
      ...(text.translations ?? []).map(({ key, value }) => {
        const skinKey = (key ?? "").slice((key ?? "").lastIndexOf(".") + 1);
        return langLine(`skin.${packName}.${skinKey.trim()}`, value);
      }),
    ]);
  return {
    create: (text) =>
      lines(text)
        .map((entry) => `${entry}\n`)
        .join(""),
    edits: (text) =>
      lines(text).map((entry, index) => ({
        keys: [keyOf(entry)],
        ...(index === 0 ? { keyPrefix: "skinpack." } : {}),
        line: entry,
        whenMissing: index === 0 ? ("start" as const) : ("end" as const),
      })),
  };
}

// A manifest header that names these keys leaves the pack's name to its language files.
const NAME_KEY = "pack.name";
const DESCRIPTION_KEY = "pack.description";

const headerValue = (value: string | undefined, key: string): string =>
  trimmed(value) === key ? "" : (value ?? "");

/** Whether the manifest's header names the pack by the keys of its language files. */
export function namesByLanguageKey(manifest: Manifest | null | undefined): boolean {
  const header = manifest?.header;
  return trimmed(header?.name) === NAME_KEY || trimmed(header?.description) === DESCRIPTION_KEY;
}

/**
 * The texts with a blank name or description filled: from the default text,
 * or, for the default text itself, from the manifest header unless the header
 * only names the language key (a file reading "pack.name=pack.name" would show
 * the key in the game).
 */
export function fillEmptyPackTexts(
  texts: PackText[],
  name: string | undefined,
  description: string | undefined,
): PackText[] {
  const fallback = getDefaultTextLanguage({ texts });
  const defaultName = isBlank(fallback.packName) ? headerValue(name, NAME_KEY) : fallback.packName;
  const defaultDescription = isBlank(fallback.packDescription)
    ? headerValue(description, DESCRIPTION_KEY)
    : fallback.packDescription;
  return texts.map((text) => ({
    ...text,
    packName: isBlank(text.packName) ? defaultName : text.packName,
    packDescription: isBlank(text.packDescription) ? defaultDescription : text.packDescription,
  }));
}

/** Thrown for a text read from a language file of the pack that is no longer in the pack's folder. */
export class MissingLanguageFileError extends Error {
  override name = "MissingLanguageFileError";
}

/** Sets the edits' lines in the language file on disk; false when there is no file there. */
const EDIT_LANG_FILE = "edit_lang_file";

/**
 * Writes one language file per text into the folder, a few at a time, and
 * waits for all of them. A text read from the pack's own file (`inPack`) has
 * that file, copied or extracted into the folder by the import, edited in
 * place by the native side: only the lines the form sets change, and the
 * file never passes through the page (thirty languages of a game pack held
 * the page's frames for a second on their way there and back). Any other text
 * is written anew. A file that cannot be written is reported and the others
 * go on; so is a text read from the pack's own file when that file is gone,
 * since the lines it held cannot travel, and nothing is written in its place. Throws only when the texts cannot be
 * walked.
 */
export async function writeLanguageFiles(
  shell: Pick<StoreShell, "files" | "invoke">,
  folder: string,
  texts: readonly PackText[],
  form: LanguageForm,
  onFailure: (text: PackText, error: unknown) => void,
): Promise<void> {
  if (!Array.isArray(texts)) throw new TypeError("The pack's texts are not a list");
  // A few at a time, each text laid out when its turn comes: laid out all at
  // once, thirty languages of thousands of lines held the page for a second.
  await mapInFlight(texts, WRITES_IN_FLIGHT, async (text: PackText) => {
    try {
      const name = safeEntryName(languageFileName(text), "Language file name");
      const path = filePath(folder, name);
      if (text.inPack) {
        if (await shell.invoke<boolean>(EDIT_LANG_FILE, { path, edits: form.edits(text) })) return;
        // Nothing stands in for it: a name-only file would be found by the next run
        // and edited as if it were the pack's own, packaging the pack without it.
        throw new MissingLanguageFileError(
          `${name} of the imported pack is missing from its staged files; nothing was written in its place`,
        );
      }
      await shell.files.writeTextFile(path, form.create(text));
    } catch (error) {
      onFailure(text, error);
    }
  });
}

/** Writes the folder's "languages.json"; throws on failure. */
export async function writeLanguagesJson(
  files: FileStore,
  folder: string,
  texts: readonly PackText[],
): Promise<void> {
  await files.writeTextFile(filePath(folder, LANGUAGES_FILE), toPackageJson(languageList(texts)));
}
