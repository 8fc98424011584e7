// An ".mcaddon" often holds its packs as nested ".mcpack" (or ".zip") files.
// Such an archive is read as if each nested pack were a folder of its name.
import { buildZip, ZipArchive, type ZipInput } from "@/lib/zip";

const NESTED_PACK = /\.(mcpack|zip)$/i;
const MCPACK = /\.mcpack$/i;
const MCADDON = /\.mcaddon$/i;

/** The bytes of every archive made here, kept for the copy into the staging folder. */
const unpacked = new WeakMap<ZipArchive, Uint8Array>();

/** Thrown for a nested pack that is no archive: the add-on cannot be read for what it claims to be. */
export class NestedPackError extends Error {
  override name = "NestedPackError";
}

/** A ".mcpack" entry; in an ".mcaddon" a ".zip" entry too. */
function nestedPackTest(fileName: string): (name: string) => boolean {
  const pattern = MCADDON.test(fileName) ? NESTED_PACK : MCPACK;
  return (name) => !name.endsWith("/") && pattern.test(name);
}

/**
 * The archive with each nested pack "X.mcpack" replaced by its entries below
 * "X/"; the archive itself when it holds no nested pack. Throws
 * `NestedPackError` when a nested pack cannot be opened.
 */
export function unpackNestedPacks(archive: ZipArchive, fileName: string): ZipArchive {
  const isNestedPack = nestedPackTest(fileName);
  const nested = archive.names.filter(isNestedPack);
  if (nested.length === 0) return archive;
  const contents = archive.readWhere((name) => !name.endsWith("/"));
  const entries: ZipInput[] = [];
  for (const name of archive.names) {
    if (!isNestedPack(name)) {
      entries.push({ name, data: contents.get(name) });
      continue;
    }
    const folder = name.replace(NESTED_PACK, "");
    let inner: ZipArchive;
    try {
      inner = ZipArchive.open(contents.get(name) ?? new Uint8Array());
    } catch (error) {
      throw new NestedPackError(`The pack ${name} inside the add-on is not a readable archive`, {
        cause: error,
      });
    }
    const innerContents = inner.readWhere((entry) => !entry.endsWith("/"));
    for (const entry of inner.names) {
      // A name that climbs out of its folder could land beside another pack.
      if (entry.split(/[\\/]/).includes("..")) continue;
      entries.push({ name: `${folder}/${entry}`, data: innerContents.get(entry) });
    }
  }
  const bytes = buildZip(entries);
  const result = ZipArchive.open(bytes);
  unpacked.set(result, bytes);
  return result;
}

/** The bytes to extract in place of the chosen file, when its nested packs were unpacked; else null. */
export function unpackedArchiveBytes(archive: ZipArchive | null | undefined): Uint8Array | null {
  return (archive && unpacked.get(archive)) ?? null;
}
