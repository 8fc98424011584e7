// The ".lang" texts of a pack: one "key=value" pair a line.
import { langLines, PACK_NAME_KEYS, packNameLines } from "@/lib/langFile";
import { LogManager } from "@/lib/log/LogManager";
import { mapInFlight } from "@/lib/mapInFlight";
import { nextTask } from "@/lib/taskSlices";
import type { PackText } from "@/model/types";
import { failureMessage } from "../readerFailure";
import { readEntryLines, readEntryText, sourcePath, type PartSource } from "./source";

/** Skin packs take their name from a "skinpack.<pack>" key. */
export type LangVariant = "pack" | "skin";

const SKIN_PACK_KEY = "skinpack.";

/**
 * Whether a line's key is the skin pack's name: "skinpack." and the pack's
 * `localization_name`, or, without one, any single name after it. A key below
 * it ("skinpack.<pack>.by") is another line of the pack's.
 */
function isSkinPackNameKey(key: string, packKey: string): boolean {
  if (!key.startsWith(SKIN_PACK_KEY)) return false;
  const rest = key.slice(SKIN_PACK_KEY.length);
  return packKey === "" ? rest !== "" && !rest.includes(".") : rest === packKey;
}

/** The last "/"-separated segment: the language file's own name. */
const fileNameOf = (path: string): string => path.slice(path.lastIndexOf("/") + 1);

/**
 * The text of one ".lang" file as a pack text named `language`. A pack's
 * text holds its name and description only: the file itself travels with
 * the pack and the writer edits those two lines in it. A skin pack's text
 * also holds its lines (few), which name the skins; its name is the line
 * "skinpack.<skinPackKey>", the key being the pack's `localization_name`.
 */
export function parseLangText(
  language: string,
  text: string,
  variant: LangVariant = "pack",
  skinPackKey = "",
): PackText {
  if (variant === "pack") {
    return { packTextLanguage: language, ...packNameLines(text), translations: [] };
  }
  const record: PackText = {
    packTextLanguage: language,
    packName: "",
    packDescription: "",
    translations: [],
  };
  let skinPackName: string | null = null;
  for (const { key, value } of langLines(text)) {
    if (isSkinPackNameKey(key, skinPackKey.trim())) skinPackName = value;
    else if (key.startsWith(SKIN_PACK_KEY)) continue;
    else if (key === "pack.name") record.packName = value;
    else if (key === "pack.description") record.packDescription = value;
    else if (key !== "" && value !== "") record.translations.push({ key, value });
  }
  // The game shows the skin pack's own key; of a key's lines the last counts, as in the game.
  if (skinPackName !== null) record.packName = skinPackName;
  return record;
}

/** Language files read at once. */
const READS_IN_FLIGHT = 8;

/** The folder of a pack's manifest, with its trailing "/"; "" at the top or without a manifest. */
export const manifestFolder = (manifestPath: string | undefined): string =>
  (manifestPath ?? "").slice(0, (manifestPath ?? "").lastIndexOf("/") + 1);

/**
 * The language files below the folder of the pack's manifest: another pack's
 * files, listed beside them, never become this pack's texts, and neither do
 * its subpacks' own, which the game reads only with their subpack and which
 * travel in it.
 */
function packTextFiles(textFiles: readonly string[], manifestPath: string | undefined): string[] {
  const folder = manifestFolder(manifestPath);
  return textFiles.filter((path) => path.startsWith(folder) && !path.startsWith(`${folder}subpacks/`));
}

/** Marks a text read from the `texts/` folder beside the pack's manifest: that file travels with the pack. */
function markInPack(record: PackText, path: string, folder: string | null): PackText {
  if (folder !== null && path === `${folder}texts/${record.packTextLanguage}`) record.inPack = true;
  return record;
}

/**
 * A pack's texts hold its name and description only, so only the lines that
 * can hold them are read, every file in one native answer.
 */
async function readPackNameTexts(
  source: PartSource,
  files: readonly string[],
  folder: string | null,
  onFolderRead?: (path: string) => void,
): Promise<PackText[]> {
  if (files.length === 0) return [];
  if (!source.archive) files.forEach((path) => onFolderRead?.(path));
  const lines = await readEntryLines(source, files, PACK_NAME_KEYS);
  const texts: PackText[] = [];
  for (const path of files) {
    const text = lines.get(path);
    if (text == null) {
      // A name missing from an archive is no error; a folder file the analysis listed is.
      if (!source.archive)
        void LogManager.error("[ERROR] [importer] [readTextFiles] → Error reading text file ", path);
      continue;
    }
    texts.push(
      markInPack(parseLangText(fileNameOf(path), text.replace(/^\uFEFF/, ""), "pack"), path, folder),
    );
  }
  return texts;
}

/**
 * A skin pack's texts, read whole: its lines name the skins. A file missing
 * from the archive is skipped quietly; one that is there but cannot be read
 * fails with its path and the reason, since the skins' names would be lost.
 */
async function readSkinTexts(
  source: PartSource,
  files: readonly string[],
  folder: string | null,
  skinPackKey: string,
  onFolderRead?: (path: string) => void,
): Promise<PackText[]> {
  const read = async (path: string): Promise<PackText | null> => {
    const file = sourcePath(source, path);
    let text: string | null;
    try {
      if (!source.archive) onFolderRead?.(path);
      // Read once, each in an answer of its own, so no answer holds the page for long.
      text = await readEntryText(source, path, { keep: false });
    } catch (error) {
      void LogManager.error("[ERROR] [importer] [readTextFiles] → Error reading text file ", path, error);
      throw new Error(`${file}: ${failureMessage(error)}`, { cause: error });
    }
    if (text === null) {
      if (source.archive?.has(file)) throw new Error(`${file}: the archive's entry cannot be read`);
      return null;
    }
    const record = markInPack(parseLangText(fileNameOf(path), text, "skin", skinPackKey), path, folder);
    // Preloaded files resolve at once: a frame between two files keeps the window drawing.
    await nextTask();
    return record;
  };
  // Read a few at a time: one after another, the bridge's round trips added
  // up to seconds for a folder pack of thirty languages.
  const texts = await mapInFlight(files, READS_IN_FLIGHT, read);
  return texts.filter((text): text is PackText => text !== null);
}

/**
 * One pack text per readable file, in the order given. A file missing from
 * the archive is skipped quietly; one that cannot be read is logged and
 * skipped, except in a skin pack (see `readSkinTexts`).
 * A file that sits in the `texts/` folder beside the pack's manifest travels
 * with the pack, which the text records (`inPack`). A skin pack's name is
 * read from the line of `skinPackKey` (see `parseLangText`).
 */
export async function readTextFiles(
  source: PartSource,
  textFiles: readonly string[],
  variant: LangVariant = "pack",
  onFolderRead?: (path: string) => void,
  manifestPath?: string,
  skinPackKey = "",
): Promise<PackText[]> {
  const folder = manifestPath === undefined ? null : manifestFolder(manifestPath);
  const files = manifestPath === undefined ? textFiles : packTextFiles(textFiles, manifestPath);
  if (variant === "skin") return readSkinTexts(source, files, folder, skinPackKey, onFolderRead);
  try {
    return await readPackNameTexts(source, files, folder, onFolderRead);
  } catch (error) {
    void LogManager.error("[ERROR] [importer] [readTextFiles] → Error reading text files", error);
    return [];
  }
}
