// The ".lang" texts of a pack: one "key=value" pair a line.
import { LogManager } from "@/lib/log/LogManager";
import type { PackText } from "@/model/types";
import { readEntryText, type PartSource } from "./source";

/** Skin packs also take their name from any "skinpack.*" key. */
export type LangVariant = "pack" | "skin";

/** The last "/"-separated segment: the language file's own name. */
const fileNameOf = (path: string): string => path.slice(path.lastIndexOf("/") + 1);

/** The text of one ".lang" file as a pack text named `language`. */
export function parseLangText(language: string, text: string, variant: LangVariant = "pack"): PackText {
  const record: PackText = {
    packTextLanguage: language,
    packName: "",
    packDescription: "",
    translations: [],
  };
  for (const line of text.split("\n")) {
    const at = line.indexOf("=");
    if (at === -1) continue;
    // trim() also takes a leading byte-order mark and a trailing "\r".
    const key = line.slice(0, at).trim();
    const value = line.slice(at + 1).trim();
    if (key === "pack.name") record.packName = value;
    else if (key === "pack.description") record.packDescription = value;
    else if (variant === "skin" && key.startsWith("skinpack.")) record.packName = value;
    else if (key !== "" && value !== "") record.translations.push({ key, value });
  }
  return record;
}

/**
 * One pack text per readable file, in the order given. A file missing from
 * the archive is skipped quietly; one that cannot be read is logged and skipped.
 */
export async function readTextFiles(
  source: PartSource,
  textFiles: readonly string[],
  variant: LangVariant = "pack",
  onFolderRead?: (path: string) => void,
): Promise<PackText[]> {
  try {
    const texts: PackText[] = [];
    for (const path of textFiles) {
      try {
        if (!source.archive) onFolderRead?.(path);
        const text = await readEntryText(source, path);
        if (text === null) continue;
        texts.push(parseLangText(fileNameOf(path), text, variant));
      } catch (error) {
        void LogManager.error("[ERROR] [importer] [readTextFiles] → Error reading text file ", path, error);
      }
    }
    return texts;
  } catch (error) {
    void LogManager.error("[ERROR] [importer] [readTextFiles] → Error reading text files", error);
    return [];
  }
}
