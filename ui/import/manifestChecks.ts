import { readTextFile } from "@/ipc/fs";
import { join } from "@/ipc/path";
import { LogManager } from "@/lib/log/LogManager";
import type { SourceArchive } from "./types";

/** The manifest's text from the archive, or from the folder source on disk; null when the entry is missing. */
async function readManifest(archive: SourceArchive, name: string, basePath: string): Promise<string | null> {
  const text = archive ? archive.readText(name) : await readTextFile(await join(basePath, name));
  // JSON.parse refuses a byte-order mark, which editors on Windows like to write.
  return text === null ? null : text.replace(/^\uFEFF/, "");
}

function hasModuleOfType(manifest: unknown, type: string): boolean {
  const modules = (manifest as { modules?: unknown } | null)?.modules;
  if (!Array.isArray(modules)) throw new TypeError("the manifest has no modules list");
  return modules.some((module) => (module as { type?: unknown } | null)?.type === type);
}

async function checkManifest(
  archive: SourceArchive,
  name: string,
  basePath: string,
  test: (manifest: unknown, text: string) => boolean,
  failure: string,
): Promise<boolean> {
  try {
    const text = await readManifest(archive, name, basePath);
    if (text === null) return false;
    return test(JSON.parse(text), text);
  } catch (error) {
    void LogManager.error(failure, error);
    return false;
  }
}

/** Whether the manifest declares a behaviour pack (a module of type "data"). */
export function checkForBehaviorPack(
  archive: SourceArchive,
  name: string,
  basePath: string,
): Promise<boolean> {
  return checkManifest(
    archive,
    name,
    basePath,
    (manifest, text) => {
      void LogManager.warn("|ANALYZE| Behavior Pack Manifest Content", text);
      return hasModuleOfType(manifest, "data");
    },
    "[checking] [checkForBehaviorPack] → Error checking behavior pack: ",
  );
}

/** Whether the manifest declares a resource pack (a module of type "resources"). */
export function checkForResourcePack(
  archive: SourceArchive,
  name: string,
  basePath: string,
): Promise<boolean> {
  return checkManifest(
    archive,
    name,
    basePath,
    (manifest, text) => {
      void LogManager.warn("|ANALYZE| Resource Pack Manifest Content", text);
      return hasModuleOfType(manifest, "resources");
    },
    "[checking] [checkForResourcePack] → Error checking resource pack: ",
  );
}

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
