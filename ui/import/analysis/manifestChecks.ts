import { readTextFile } from "@/ipc/fs";
import { join } from "@/ipc/path";
import { LogManager } from "@/lib/log/LogManager";
import { parseGameJson } from "@/lib/gameJson";
import type { SourceArchive } from "../types";

/** The manifest's text from the archive, or from the folder source on disk; null when the entry is missing. */
async function readManifest(archive: SourceArchive, name: string, basePath: string): Promise<string | null> {
  const text = archive ? await archive.readText(name) : await readTextFile(await join(basePath, name));
  // JSON.parse refuses a byte-order mark, which editors on Windows like to write.
  return text === null ? null : text.replace(/^\uFEFF/, "");
}

function moduleTypes(manifest: unknown): unknown[] {
  const modules = (manifest as { modules?: unknown } | null)?.modules;
  if (!Array.isArray(modules)) throw new TypeError("the manifest has no modules list");
  return modules.map((module) => (module as { type?: unknown } | null)?.type);
}

// Modules that make a pack something other than a behaviour pack; "client_data"
// is the old scripting module of resource packs.
const NOT_BEHAVIOR = new Set(["resources", "skin_pack", "world_template", "client_data"]);

/** A behaviour pack has "data" or "script" modules, or any other module that is no resource, skin or world module. */
const isBehaviorModule = (type: unknown): boolean =>
  typeof type === "string" && type !== "" && !NOT_BEHAVIOR.has(type);

async function checkManifest(
  archive: SourceArchive,
  name: string,
  basePath: string,
  test: (manifest: unknown) => boolean,
  failure: string,
  logTitle?: string,
): Promise<boolean> {
  let text: string | null = null;
  try {
    text = await readManifest(archive, name, basePath);
    if (text === null) return false;
    const found = test(parseGameJson(text));
    // Every manifest meets every check, so its text is logged only by the check it passed.
    if (found && logTitle) void LogManager.debug(logTitle, text);
    return found;
  } catch (error) {
    void LogManager.error(failure, error);
    // A broken manifest's text goes beside its error, so the log shows what could not be read.
    if (logTitle && text !== null) void LogManager.debug(logTitle, text);
    return false;
  }
}

type ManifestCheck = (archive: SourceArchive, name: string, basePath: string) => Promise<boolean>;

function packCheck(
  isPackModule: (type: unknown) => boolean,
  logTitle: string,
  failure: string,
): ManifestCheck {
  return (archive, name, basePath) =>
    checkManifest(
      archive,
      name,
      basePath,
      (manifest) => moduleTypes(manifest).some(isPackModule),
      failure,
      logTitle,
    );
}

/** Whether the manifest declares a behaviour pack (a "data" or "script" module, among others). */
export const checkForBehaviorPack: ManifestCheck = packCheck(
  isBehaviorModule,
  "|ANALYZE| Behavior Pack Manifest Content",
  "[checking] [checkForBehaviorPack] → Error checking behavior pack: ",
);

/** Whether the manifest declares a resource pack (a module of type "resources"). */
export const checkForResourcePack: ManifestCheck = packCheck(
  (type) => type === "resources",
  "|ANALYZE| Resource Pack Manifest Content",
  "[checking] [checkForResourcePack] → Error checking resource pack: ",
);

/** Whether the manifest declares a skin pack (a module of type "skin_pack"). */
export const checkForSkinPack: ManifestCheck = (archive, name, basePath) =>
  checkManifest(
    archive,
    name,
    basePath,
    (manifest) => moduleTypes(manifest).includes("skin_pack"),
    "[checking] [checkForSkinPack] → Error checking skin pack: ",
  );

/** Whether the manifest declares a world template (a module of type "world_template"). */
export const checkForWorldTemplate: ManifestCheck = (archive, name, basePath) =>
  checkManifest(
    archive,
    name,
    basePath,
    (manifest) => moduleTypes(manifest).includes("world_template"),
    "[checking] [checkForWorldTemplate] → Error checking world template: ",
  );

/** Whether the world's manifest lets the game pick a random seed, which makes it a dynamic world. */
export function checkForDynamicWorld(
  archive: SourceArchive,
  name: string,
  basePath: string,
): Promise<boolean> {
  return checkManifest(
    archive,
    name,
    basePath,
    (manifest) =>
      (manifest as { header?: { allow_random_seed?: unknown } } | null)?.header?.allow_random_seed === true,
    "[checking] [checkForDynamicWorld] → Error checking dynamic world: ",
  );
}
