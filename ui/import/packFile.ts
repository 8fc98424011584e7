// A part of an archive packed again on its own, as the packaging restores it.
import { buildZip, type ZipArchive, type ZipInput } from "@/lib/zip";
import type { ManifestPart } from "./manifests";

/** Entry texts that keep an entry out of a part's "pack.zip": a world's packs are parts of their own. */
export const PART_EXCLUSIONS: Readonly<Record<ManifestPart, readonly string[]>> = {
  behavior: [],
  resource: [],
  world: ["resource_packs/", "behavior_packs/"],
  dynamicWorld: ["db/"],
};

/**
 * The entries that begin with the part path and contain none of the
 * exclusions, in archive order (folder entries too), each under its name
 * without the part path, packed with DEFLATE at level 9 as "pack.zip".
 */
export function getPackFile(archive: ZipArchive, partPath: string, exclusions: readonly string[]): File {
  const selected = (name: string) =>
    name.startsWith(partPath) && !exclusions.some((excluded) => name.includes(excluded));
  const contents = archive.readWhere((name) => selected(name) && !name.endsWith("/"));
  const entries: ZipInput[] = [];
  for (const name of archive.names) {
    // The part's own folder entry would become an entry without a name.
    if (!selected(name) || name === partPath) continue;
    entries.push({ name: name.slice(partPath.length), data: contents.get(name) });
  }
  return new File([new Uint8Array(buildZip(entries))], "pack.zip", { type: "application/zip" });
}
