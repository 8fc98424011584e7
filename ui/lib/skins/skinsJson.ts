import { toast } from "sonner";
import { LogManager } from "@/lib/log/LogManager";
import { getProjectNameFormatted } from "@/model/naming";
import type { Project, Skin, SkinsJSON, SkinsJsonEntry } from "@/model/types";
import { joinPath, projectDir, STAGING_DIR } from "@/model/paths";
import { ports } from "@/lib/ports";
import { skinFileNames, type SkinFileNames } from "./names";

/** The skin pack's folder below the staging folder. */
export const SKIN_PACK_PATH = "Content/skin_pack";
export const SKINS_JSON_FILE = "skins.json";
/** Shared with the other pack writers' failures, so one toast stands for them all. */
export const SKINS_JSON_ERROR_TOAST_ID = "dynamic-world-texture-pack-error";

const HUMANOID_GEOMETRIES: readonly unknown[] = ["geometry.humanoid.custom", "geometry.humanoid.customSlim"];

/**
 * Whether the skin is drawn on a geometry of its pack's own (not one of the
 * two humanoid ones): its texture is laid out for that geometry, so it
 * travels as it is, under its own name.
 */
export function keepsOwnTexture(skin: Pick<Skin, "entry">): boolean {
  const geometry = skin.entry?.geometry;
  return typeof geometry === "string" && geometry !== "" && !HUMANOID_GEOMETRIES.includes(geometry);
}

/**
 * A skin's entry, under the file and key its list gives it (`skinFileNames`).
 * An imported skin keeps every member its entry had (cape, animations and
 * the rest), and a geometry of its pack's own with its texture.
 */
export function skinsJsonEntry(
  skin: Pick<Skin, "model" | "price" | "entry">,
  names: SkinFileNames,
): SkinsJsonEntry {
  const own = keepsOwnTexture(skin);
  return {
    ...skin.entry,
    localization_name: names.key,
    geometry: own
      ? String(skin.entry?.geometry)
      : skin.model === "default"
        ? "geometry.humanoid.custom"
        : "geometry.humanoid.customSlim",
    texture: own ? String(skin.entry?.texture) : names.file,
    type: skin.price,
  };
}

/**
 * The `skins.json` record of a list, over the imported record `base` (whose
 * members other than the skins and the two names are kept); without a pack
 * name the two name keys are those of `base`.
 */
export function buildSkinsJson(
  skins: readonly Skin[],
  packName: string | undefined,
  base?: SkinsJSON,
): SkinsJSON {
  const names = skinFileNames(skins);
  const record: SkinsJSON = {
    ...base,
    skins: skins.map((skin, index) => skinsJsonEntry(skin, names[index])),
  };
  if (packName !== undefined) {
    record.serialize_name = packName;
    record.localization_name = packName;
    return record;
  }
  // Without a pack name only names the imported record had are written.
  const { serialize_name, localization_name, ...rest } = record;
  return {
    ...rest,
    ...(serialize_name ? { serialize_name } : {}),
    ...(localization_name ? { localization_name } : {}),
  };
}

/** The file's text: 4-space indentation, no final line break. */
export function serializeSkinsJson(record: SkinsJSON): string {
  return JSON.stringify(record, null, 4);
}

/** The pack name the editor writes: the project's formatted name as a file-name token. */
export function skinsJsonPackName(project: Project): string | undefined {
  return getProjectNameFormatted(project)?.replace(/[^A-Za-z0-9_.-]/g, "");
}

/**
 * Rewrites the project's `skins.json` for the list it is about to hold. The
 * folder is made by the skin import; a failed write shows a toast and the
 * caller goes on.
 */
export async function writeSkinsJson(skins: readonly Skin[], project: Project): Promise<void> {
  const shell = ports.shell();
  if (!shell.isDesktopShell()) return;
  try {
    const folder = projectDir(await shell.appDataDir(), project.uuid);
    if (!folder) throw new Error(`The project's uuid names no project folder: ${project.uuid}`);
    const path = joinPath(folder, STAGING_DIR, SKIN_PACK_PATH, SKINS_JSON_FILE);
    const text = serializeSkinsJson(
      buildSkinsJson(skins, skinsJsonPackName(project), project.skinPack?.skinsJSON),
    );
    await shell.files.writeTextFile(path, text);
  } catch (error) {
    void LogManager.error("[saveJSON] [writeSkinsJson] → Error saving skins.json | ", error);
    toast.error("Error saving skins.json", { id: SKINS_JSON_ERROR_TOAST_ID, closeButton: true });
  }
}
