// An ".mcaddon" often holds its packs as nested ".mcpack" (or ".zip") files.
// Such an archive is read as if each nested pack were a folder of its name.
import type { CommandInvoker } from "@/ipc/archive";
import { buildZip, ZipArchive, type ZipInput } from "@/lib/zip";
import { joinPath } from "@/model/paths";
import { ports } from "@/lib/ports";
import { NativeArchive } from "../nativeArchive";

const NESTED_PACK = /\.(mcpack|zip)$/i;
const MCPACK = /\.mcpack$/i;
const MCADDON = /\.mcaddon$/i;

/** The bytes of every archive made here, kept for the copy into the staging folder. */
const unpacked = new WeakMap<ZipArchive | NativeArchive, Uint8Array>();

/** Where an add-on read with its nested packs unpacked waits for the analysis, in the app's own folder. */
const FLATTENED_ARCHIVE = "nested-packs-import.zip";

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

/**
 * The archive at `path` as the analysis reads it, in place on disk. An add-on
 * of nested packs is the one form the native reader cannot list as it stands:
 * it is unpacked here once and written beside the app's data, so that the
 * analysis, the part readers and the staging copy all see the same folders.
 */
export async function openArchiveSource(path: string, call?: CommandInvoker): Promise<NativeArchive> {
  const archive = await NativeArchive.open(path, call);
  const fileName = path.slice(path.lastIndexOf("/") + 1);
  if (!archive.names.some(nestedPackTest(fileName))) return archive;
  const shell = ports.shell();
  const flattened = unpackNestedPacks(ZipArchive.open(await shell.files.readFile(path)), fileName);
  const bytes = unpacked.get(flattened) ?? new Uint8Array();
  const flatPath = joinPath(await shell.appDataDir(), FLATTENED_ARCHIVE);
  await shell.files.writeFile(flatPath, bytes);
  const opened = await NativeArchive.open(flatPath, call);
  unpacked.set(opened, bytes);
  return opened;
}

/** The bytes to extract in place of the chosen file, when its nested packs were unpacked; else null. */
export function unpackedArchiveBytes(
  archive: ZipArchive | NativeArchive | null | undefined,
): Uint8Array | null {
  return (archive && unpacked.get(archive)) ?? null;
}
