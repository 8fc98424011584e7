import { sep } from "@/ipc/path";
import { joinPath, projectDir, STAGING_DIR } from "@/model/paths";
import type { DirEntry, FileStore } from "@/lib/ports";

export const CONTENT_DIR = "Content";
export const MARKETING_ART_DIR = "Marketing Art";
export const STORE_ART_DIR = "Store Art";
export const SKIN_PACK_DIR = "skin_pack";
export const WORLD_TEMPLATE_DIR = "world_template";
export const RESOURCE_PACKS_DIR = "resource_packs";
export const BEHAVIOR_PACKS_DIR = "behavior_packs";
export const TEXTS_DIR = "texts";
/** What makes a folder a pack. */
export const MANIFEST_FILE = "manifest.json";
/** The only top-level entries of the staging folder that survive pruning. */
export const KEPT_STAGING_ENTRIES: readonly string[] = [CONTENT_DIR, STORE_ART_DIR, MARKETING_ART_DIR];

export class UnsafePathError extends Error {
  override name = "UnsafePathError";
}

/**
 * The name, when it can stand as one file or folder name. Pack folder names,
 * language names and archive names come from imported packs, so a name that
 * would climb out of or reach past its folder is refused.
 */
export function safeEntryName(name: string, what: string): string {
  if (name === "" || name === "." || name === ".." || /[/\\\0]/.test(name)) {
    throw new UnsafePathError(`${what} is not a plain name: ${JSON.stringify(name)}`);
  }
  return name;
}

/** A folder path: the pieces joined, with a trailing separator. */
export function folderPath(first: string, ...rest: string[]): string {
  const path = joinPath(first, ...rest);
  return path.endsWith(sep) ? path : path + sep;
}

/** A file inside a folder path. */
export function filePath(folder: string, name: string): string {
  return joinPath(folder, name);
}

/** The staging folder `Projects/<uuid>/out/` of the project. */
export function stagingFolderPath(appData: string, projectUuid: string): string {
  const project = projectDir(appData, projectUuid);
  if (!project) throw new UnsafePathError(`Project id is not a UUID: ${JSON.stringify(projectUuid)}`);
  return folderPath(project, STAGING_DIR);
}

/** The project's staging folder `Projects/<uuid>/out` without a trailing separator; null when its id is no UUID. */
export function stagingFolderOf(appData: string, projectUuid: string): string | null {
  const project = projectDir(appData, projectUuid);
  return project ? joinPath(project, STAGING_DIR) : null;
}

/**
 * `<parent>/<packs>/<name>/`, or the packs folder itself for a pack without a name.
 * The import records the folder of a pack found loose in an add-on with a
 * trailing "/", so that one separator is dropped before the name is judged.
 */
function namedPackFolder(parent: string, packs: string, folderName: string | undefined): string {
  const name = folderName?.replace(/(.)[/\\]$/, "$1") ?? "";
  if (name === "") return folderPath(parent, packs);
  return folderPath(parent, packs, safeEntryName(name, "Pack folder name"));
}

/** `<out>/Content/<packs>/<name>/`, or the packs folder itself for a pack without a name. */
export function packFolderPath(out: string, packs: string, folderName: string | undefined): string {
  return namedPackFolder(folderPath(out, CONTENT_DIR), packs, folderName);
}

/** `<out>/Content/world_template/<packs>/<name>/`: a pack that travels inside the world. */
export function worldTemplatePackFolderPath(
  out: string,
  packs: string,
  folderName: string | undefined,
): string {
  return namedPackFolder(folderPath(out, CONTENT_DIR, WORLD_TEMPLATE_DIR), packs, folderName);
}

/** Creates the folder with its parents when missing; true when it was already there. */
export async function ensureFolder(files: FileStore, path: string): Promise<boolean> {
  if (await files.exists(path)) return true;
  await files.mkdir(path, { recursive: true });
  return false;
}

/**
 * Moves a folder the import staged to where the writer writes it, replacing
 * what an earlier run of the writer left there; false when nothing is staged.
 */
export async function moveStagedFolder(files: FileStore, from: string, to: string): Promise<boolean> {
  if (!(await files.exists(from))) return false;
  if (await files.exists(to)) await files.remove(to, { recursive: true });
  await files.rename(from, to);
  return true;
}

/** Prepares the folders one after another in the given order; whether each existed. */
export async function prepareFolders(files: FileStore, paths: readonly string[]): Promise<boolean[]> {
  const existed: boolean[] = [];
  for (const path of paths) existed.push(await ensureFolder(files, path));
  return existed;
}

/**
 * Whether a pack's manifest lies anywhere below the folder `path`; false for a
 * file. A folder below it that cannot be listed counts as holding one.
 */
export async function holdsPackBelow(files: FileStore, path: string, top = true): Promise<boolean> {
  let entries: DirEntry[];
  try {
    entries = await files.readDir(path);
  } catch {
    return !top;
  }
  for (const entry of entries) {
    if (entry.isSymlink) continue;
    if (entry.isFile && entry.name === MANIFEST_FILE) return true;
    if (entry.isDirectory && (await holdsPackBelow(files, filePath(path, entry.name), false))) return true;
  }
  return false;
}
