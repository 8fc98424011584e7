// Where a part is read from: the analysed archive in memory, or a folder on disk.
import { joinPath } from "@/store/persistence/paths";
import { ports } from "@/store/ports";
import { unsanitizedPath } from "./helpers";

/** What the readers need of an in-memory archive. */
export interface ImportArchive {
  /** Every entry name, folders included, in archive order. */
  entryNames(): readonly string[];
  /** The entry's bytes, or null when there is no entry of that name. */
  readBytes(name: string): Promise<Uint8Array | null>;
}

export interface ImportSource {
  /** The analysed archive; null for a folder. */
  archive: ImportArchive | null;
  /** The archive's file or the folder on disk. */
  basePath: string;
  /** The prefix the analysis stripped from its paths, or null. */
  prefix: string | null;
}

/** The path a path of the analysis has in the source. */
export const sourcePath = (source: ImportSource, path: string): string =>
  unsanitizedPath(path, source.basePath, source.prefix);

/**
 * An entry of the source as UTF-8 text; null when the archive has no such
 * entry. A folder file that cannot be read rejects.
 */
export async function readEntryText(source: ImportSource, path: string): Promise<string | null> {
  const resolved = sourcePath(source, path);
  if (source.archive) {
    const bytes = await source.archive.readBytes(resolved);
    return bytes === null ? null : new TextDecoder().decode(bytes);
  }
  return ports.shell().files.readTextFile(joinPath(source.basePath, resolved));
}
