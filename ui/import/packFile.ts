// A part of an archive packed again on its own, as the packaging restores it.
import type { ArchivePart } from "@/model/types";
import type { ManifestPart } from "./manifests";
import type { NativeArchive } from "./nativeArchive";

/** Entry texts that keep an entry out of a part's "pack.zip": a world's packs are parts of their own. */
export const PART_EXCLUSIONS: Readonly<Record<ManifestPart, readonly string[]>> = {
  behavior: [],
  resource: [],
  world: ["resource_packs/", "behavior_packs/"],
  dynamicWorld: ["db/"],
};

/**
 * The entries that begin with the part path and contain none of the
 * exclusions, in archive order (folder entries too, the part's own folder
 * entry left out), each under its name without the part path, as "pack.zip".
 * Only the reference is kept: the packaging has the native side pack it from
 * the archive on disk, so a part of hundreds of megabytes never sits in the page.
 */
export function getPackFile(
  archive: NativeArchive,
  partPath: string,
  exclusions: readonly string[],
): ArchivePart {
  return { archivePath: archive.path, partPath, exclusions: [...exclusions] };
}
