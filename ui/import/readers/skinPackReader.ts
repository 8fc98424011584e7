// Reader of the skin pack of an analysed archive or folder.
import { LogManager } from "@/lib/log/LogManager";
import { ImportType } from "@/model/enums";
import type { PackAnalysis } from "@/model/analysis";
import type { Manifest, SkinPack, SkinsJSON } from "@/model/types";
import { parseGameJson } from "@/lib/gameJson";
import { getDefaultLangIndex } from "../helpers";
import { readTextFiles } from "./langTexts";
import { completeSkinManifest, fallbackSkinManifest, manifestUuids, type ManifestUuids } from "./manifests";
import { failureMessage, readerFailure } from "../readerFailure";
import { readEntryText, sourcePath, type PartSource } from "./source";
import type { SourceArchive } from "../types";

export type SkinPackPaths = PackAnalysis["skinPackPaths"];

const emptySkinsJson = (): SkinsJSON => ({ localization_name: "", serialize_name: "", skins: [] });

/**
 * The text of a file the analysis found in the pack, or null when the archive
 * has no such entry. A file that is there but cannot be read is no empty one:
 * it fails with its path and the reason.
 */
async function readPackFile(source: PartSource, path: string): Promise<string | null> {
  const file = sourcePath(source, path);
  let text: string | null;
  try {
    text = await readEntryText(source, path);
  } catch (error) {
    throw new Error(`${file}: ${failureMessage(error)}`, { cause: error });
  }
  if (text === null && source.archive?.has(file))
    throw new Error(`${file}: the archive's entry cannot be read`);
  return text;
}

/** The pack's manifest, completed; the fallback only when the archive has none. */
async function readSkinManifest(source: PartSource, path: string, uuids: ManifestUuids): Promise<Manifest> {
  const text = await readPackFile(source, path);
  if (text === null) return fallbackSkinManifest(uuids);
  try {
    return completeSkinManifest(text, uuids);
  } catch (error) {
    // A default in its place would replace the creator's own manifest in the package.
    throw new Error(`${sourcePath(source, path)}: ${failureMessage(error)}`, { cause: error });
  }
}

async function readSkinsJson(source: PartSource, path: string): Promise<SkinsJSON> {
  // A pack the analysis found without a skins.json lists no skin.
  if (!path) return emptySkinsJson();
  const file = sourcePath(source, path);
  if (!source.archive) {
    void LogManager.debug("[DEBUG] [importer] [extractSkinsJSON] → Reading skins.json from folder", path);
  }
  const text = await readPackFile(source, path);
  if (text === null) throw new Error(`skins.json not found in ${file}`);
  if (!source.archive) {
    void LogManager.debug("[DEBUG] [importer] [extractSkinsJSON] → Skins.json content", text);
  }
  let parsed: unknown;
  try {
    parsed = parseGameJson(text);
  } catch (error) {
    throw new Error(`${file}: ${failureMessage(error)}`, { cause: error });
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
    throw new Error(`${file}: holds no JSON object`);
  }
  checkSkinEntries(parsed as SkinsJSON, file);
  return parsed as SkinsJSON;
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
    if (problem) throw new Error(`${file}: skin ${index + 1} ${problem}`);
  });
}

/** The pack's texts, each named by its line "skinpack.<localization_name>" of `skins.json`. */
function readSkinPackTexts(source: PartSource, paths: SkinPackPaths, skinsJson: SkinsJSON) {
  const key = typeof skinsJson.localization_name === "string" ? skinsJson.localization_name : "";
  return readTextFiles(source, paths.textFiles ?? [], "skin", undefined, paths.manifest, key);
}

/**
 * The skin pack: manifest, `skins.json` and texts. Fails with "No skins found
 * in pack" when the pack has no `skins.json` or it lists no skin, and with the
 * file's path and the reason when one of its files cannot be read or parsed.
 * The resolution and the skin list are filled later from the texture files.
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
