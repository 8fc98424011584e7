import { getDefaultTextLanguage } from "@/model/naming";
import type { PackText } from "@/model/types";
import type { FileStore } from "@/lib/ports";
import { filePath, safeEntryName } from "./layout";
import { toPackageJson } from "./packageJson";

export const LANGUAGES_FILE = "languages.json";
const LANG_EXTENSION = ".lang";

const trimmed = (value: string | undefined | null): string => (value ?? "").trim();
const isBlank = (value: string | undefined | null): boolean => trimmed(value) === "";

/** The language file name of a text: its language with ".lang" appended unless it has it. */
export function languageFileName(text: PackText): string {
  const language = text.packTextLanguage ?? "";
  return language.endsWith(LANG_EXTENSION) ? language : language + LANG_EXTENSION;
}

/** The entries of "languages.json": the file names without any ".lang", in text order. */
export function languageList(texts: readonly PackText[]): string[] {
  return texts.map((text) => languageFileName(text).replaceAll(LANG_EXTENSION, ""));
}

/** How a text becomes the content of its language file. */
export type LanguageForm = (text: PackText) => string;

/** Name, description, then every translation; each line ends with LF. */
export const standardLanguageForm: LanguageForm = (text) => {
  const lines = [
    `pack.name=${trimmed(text.packName)}`,
    `pack.description=${trimmed(text.packDescription)}`,
    ...(text.translations ?? []).map(({ key, value }) => `${trimmed(key)}=${trimmed(value)}`),
  ];
  return lines.map((line) => `${line}\n`).join("");
};

/**
 * Name and description without a line end after the last line; a pack's own
 * translations follow in the standard form, so none of them is lost.
 */
export const textureLanguageForm: LanguageForm = (text) =>
  (text.translations ?? []).length > 0
    ? standardLanguageForm(text)
    : `pack.name=${trimmed(text.packName)}\npack.description=${trimmed(text.packDescription)}`;

/** The skin pack's name and one line per skin, keyed below the pack name; each line ends with LF. */
export function skinLanguageForm(packName: string): LanguageForm {
  return (text) => {
    const lines = [`skinpack.${packName}=${trimmed(text.packName)}`];
    for (const { key, value } of text.translations ?? []) {
      const skinKey = (key ?? "").slice((key ?? "").lastIndexOf(".") + 1);
      lines.push(`skin.${packName}.${skinKey.trim()}=${trimmed(value)}`);
    }
    return lines.map((line) => `${line}\n`).join("");
  };
}

// A manifest header that names these keys leaves the pack's name to its language files.
const NAME_KEY = "pack.name";
const DESCRIPTION_KEY = "pack.description";

const headerValue = (value: string | undefined, key: string): string =>
  trimmed(value) === key ? "" : (value ?? "");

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

/**
 * Writes one language file per text into the folder, all at once, and waits
 * for all of them. A file that cannot be written is reported and the others
 * go on. Throws only when the texts cannot be walked.
 */
export async function writeLanguageFiles(
  files: FileStore,
  folder: string,
  texts: readonly PackText[],
  form: LanguageForm,
  onFailure: (text: PackText, error: unknown) => void,
): Promise<void> {
  if (!Array.isArray(texts)) throw new TypeError("The pack's texts are not a list");
  await Promise.all(
    texts.map(async (text) => {
      try {
        const name = safeEntryName(languageFileName(text), "Language file name");
        await files.writeTextFile(filePath(folder, name), form(text));
      } catch (error) {
        onFailure(text, error);
      }
    }),
  );
}

/** Writes the folder's "languages.json"; throws on failure. */
export async function writeLanguagesJson(
  files: FileStore,
  folder: string,
  texts: readonly PackText[],
): Promise<void> {
  await files.writeTextFile(filePath(folder, LANGUAGES_FILE), toPackageJson(languageList(texts)));
}
