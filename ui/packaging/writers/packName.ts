import { PackType } from "@/model/enums";
import { getProjectNameFormatted } from "@/model/naming";
import type { Project } from "@/model/types";

/** The name of a package whose project has none: "unfinished" + the type capitalised + "Pack". */
export function unfinishedPackName(type: string): string {
  return `unfinished${type.charAt(0).toUpperCase()}${type.slice(1)}Pack`;
}

/** The fallback of the texture pack's folder name where the type itself does not name it. */
export const UNFINISHED_TEXTURE_PACK = unfinishedPackName(PackType.TEXTURE_PACK);

/**
 * The pack name of a run: the project's formatted name for its own type, else
 * the unfinished name. It names the zip, the skin pack and the art files.
 */
export function getPackName(project: Project): string {
  return getProjectNameFormatted(project, project.packType) || unfinishedPackName(project.packType);
}

/** The texture pack's folder name: the project's formatted texture name, else the fallback. */
export function getTexturePackName(project: Project, fallback: string): string {
  return getProjectNameFormatted(project, PackType.TEXTURE_PACK) || fallback;
}
