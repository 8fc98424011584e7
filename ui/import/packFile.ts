// A part of an archive packed again on its own, as the packaging restores it.
import type { ManifestPart } from "./manifests";
import type { ImportArchive } from "./source";

/** Entry texts that keep an entry out of a part's "pack.zip": a world's packs are parts of their own. */
export const PART_EXCLUSIONS: Readonly<Record<ManifestPart, readonly string[]>> = {
  behavior: [],
  resource: [],
  world: ["resource_packs/", "behavior_packs/"],
  dynamicWorld: ["db/"],
};

/** The entries below the part path that contain none of the exclusions, in archive order. */
export function selectPackEntries(
  names: readonly string[],
  partPath: string,
  exclusions: readonly string[],
): string[] {
  return names.filter(
    (name) => name.startsWith(partPath) && !exclusions.some((excluded) => name.includes(excluded)),
  );
}

export async function getPackFile(
  archive: ImportArchive,
  partPath: string,
  exclusions: readonly string[],
): Promise<File> {
  void archive;
  void partPath;
  void exclusions;
  throw new Error("not yet");
}
