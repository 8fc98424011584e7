// A part of an archive packed again on its own, as the packaging restores it.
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
 * The native side builds it from the archive on disk: nothing is inflated or
 * compressed on the page.
 */
export async function getPackFile(
  archive: NativeArchive,
  partPath: string,
  exclusions: readonly string[],
): Promise<File> {
  const bytes = await archive.packPart(partPath, exclusions);
  return new File([bytes as Uint8Array<ArrayBuffer>], "pack.zip", { type: "application/zip" });
}
