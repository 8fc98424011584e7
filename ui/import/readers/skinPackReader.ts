// Reader of the skin pack of an analysed archive or folder.
import { LogManager } from "@/lib/log/LogManager";
import { ImportType } from "@/model/enums";
import type { PackAnalysis } from "@/model/analysis";
import type { Manifest, SkinPack, SkinsJSON } from "@/model/types";
import { parseGameJson } from "@/lib/gameJson";
import { getDefaultLangIndex } from "../helpers";
import { readTextFiles } from "./langTexts";
import { completeSkinManifest, fallbackSkinManifest, manifestUuids, type ManifestUuids } from "./manifests";
import { readerFailure } from "../readerFailure";
import { readEntryText, sourcePath, type PartSource } from "./source";
import type { SourceArchive } from "../types";

export type SkinPackPaths = PackAnalysis["skinPackPaths"];

const emptySkinsJson = (): SkinsJSON => ({ localization_name: "", serialize_name: "", skins: [] });

async function readSkinManifest(source: PartSource, path: string, uuids: ManifestUuids): Promise<Manifest> {
  try {
    const text = await readEntryText(source, path);
    if (text === null) throw new Error(`Manifest file not found: ${sourcePath(source, path)}`);
    return completeSkinManifest(text, uuids);
  } catch {
    return fallbackSkinManifest(uuids);
  }
}

/** A `skins.json` whose skins the editor and the writer cannot work with. */
class SkinsJsonError extends Error {
  override name = "SkinsJsonError";
}

async function readSkinsJson(source: PartSource, path: string): Promise<SkinsJSON> {
  try {
    if (!source.archive) {
      void LogManager.debug("[DEBUG] [importer] [extractSkinsJSON] → Reading skins.json from folder", path);
    }
    const text = await readEntryText(source, path);
    if (text === null) throw new Error(`skins.json not found in ${sourcePath(source, path)}`);
    if (!source.archive) {
      void LogManager.debug("[DEBUG] [importer] [extractSkinsJSON] → Skins.json content", text);
    }
    const parsed: unknown = parseGameJson(text);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return emptySkinsJson();
    checkSkinEntries(parsed as SkinsJSON, sourcePath(source, path));
    return parsed as SkinsJSON;
  } catch (error) {
    if (error instanceof SkinsJsonError) throw error;
    return emptySkinsJson();
  }
}

const SKIN_TYPES: readonly unknown[] = ["free", "paid"];

/** Every skin needs its name key, its texture and a known type; later saves rely on them. */
function checkSkinEntries(skinsJson: SkinsJSON, file: string): void {
  if (!Array.isArray(skinsJson.skins)) return;
  skinsJson.skins.forEach((skin: unknown, index) => {
    const entry = (typeof skin === "object" && skin !== null ? skin : {}) as Record<string, unknown>;
    const problem =
      typeof entry.localization_name !== "string" || entry.localization_name.trim() === ""
        ? "has no localization_name"
        : typeof entry.texture !== "string" || entry.texture.trim() === ""
          ? "has no texture"
          : !SKIN_TYPES.includes(entry.type)
            ? `has the unknown type ${JSON.stringify(entry.type)}`
            : null;
    if (problem) throw new SkinsJsonError(`${file}: skin ${index + 1} ${problem}`);
  });
}

/** The pack's texts, each named by its line "skinpack.<localization_name>" of `skins.json`. */
function readSkinPackTexts(source: PartSource, paths: SkinPackPaths, skinsJson: SkinsJSON) {
  const key = typeof skinsJson.localization_name === "string" ? skinsJson.localization_name : "";
  return readTextFiles(source, paths.textFiles ?? [], "skin", undefined, paths.manifest, key);
}

/**
 * The skin pack: manifest, `skins.json` and texts. Fails with "No skins found
 * in pack" when `skins.json` is missing, unreadable or lists no skin. The
 * resolution and the skin list are filled later from the texture files.
 */
export async function importSkinPack(
  archive: SourceArchive,
  paths: SkinPackPaths,
  prefix: string | null,
  basePath: string,
): Promise<SkinPack> {
  try {
    const source: PartSource = { archive, basePath, prefix };
    const uuids = await manifestUuids();
    await archive?.preload(
      [paths.manifest, paths.skins_json, ...(paths.textFiles ?? [])].map((path) => sourcePath(source, path)),
    );
    const manifest = await readSkinManifest(source, paths.manifest, uuids);
    const skinsJSON = await readSkinsJson(source, paths.skins_json);
    if (!Array.isArray(skinsJSON.skins) || skinsJSON.skins.length === 0) {
      throw new Error("No skins found in pack");
    }
    const texts = await readSkinPackTexts(source, paths, skinsJSON);
    return {
      manifest,
      skinsJSON,
      skinResolution: "64x64",
      texts,
      skinList: [],
      defaultLangIndex: getDefaultLangIndex(texts),
      importType: archive ? ImportType.FILE : ImportType.FOLDER,
    };
  } catch (error) {
    void LogManager.error("[ERROR] [importer] [importSkinPack] → Error importing skin pack | ", error);
    throw readerFailure(error);
  }
}
