/**
 * In-memory ZIP archives: the only module that talks to the ZIP library. The
 * program itself reads archives natively (see the import's NativeArchive);
 * tests build and read their fixtures here.
 *
 * An opened archive keeps the bytes it was given and inflates an entry only
 * when it is read, so listing a large world costs its central directory alone.
 */
import { Zip, ZipDeflate, ZipPassThrough, unzipSync, type UnzipFileFilter } from "fflate";
import { concatBytes } from "./bytes";
import { hasOverlappingEntries } from "./zipSpans";
import { ZipBombError, ZipError } from "./zipError";

export { ZipBombError, ZipError };

const utf8 = new TextDecoder("utf-8");

function unzip(bytes: Uint8Array, filter: UnzipFileFilter) {
  try {
    return unzipSync(bytes, { filter });
  } catch (cause) {
    throw new ZipError(cause instanceof Error ? cause.message : String(cause), { cause });
  }
}

export class ZipArchive {
  private readonly nameSet: ReadonlySet<string>;

  private constructor(
    private readonly bytes: Uint8Array,
    private readonly entryNames: readonly string[],
  ) {
    this.nameSet = new Set(entryNames);
  }

  /**
   * Reads the central directory; throws `ZipError` when the bytes are no ZIP
   * archive, `ZipBombError` when its entries overlap.
   */
  static open(bytes: Uint8Array): ZipArchive {
    if (hasOverlappingEntries(bytes)) throw new ZipBombError("overlapping entries (a possible ZIP bomb)");
    const names: string[] = [];
    unzip(bytes, (entry) => {
      names.push(entry.name);
      return false;
    });
    return new ZipArchive(bytes, names);
  }

  /** Every entry name in the archive's own order, folder entries ("a/") included. */
  get names(): readonly string[] {
    return this.entryNames;
  }

  has(name: string): boolean {
    return this.nameSet.has(name);
  }

  /** The content of the entry of exactly this name, or null when there is none. */
  read(name: string): Uint8Array | null {
    if (!this.has(name)) return null;
    return unzip(this.bytes, (entry) => entry.name === name)[name] ?? null;
  }

  /**
   * The contents of every entry whose name passes the test, in one walk over
   * the archive: far cheaper than reading thousands of entries one by one.
   */
  readWhere(test: (name: string) => boolean): Map<string, Uint8Array> {
    return new Map(Object.entries(unzip(this.bytes, (entry) => test(entry.name))));
  }

  /** The entry's content decoded as UTF-8 (a leading byte-order mark dropped), or null. */
  readText(name: string): string | null {
    const bytes = this.read(name);
    return bytes === null ? null : utf8.decode(bytes);
  }
}

export interface ZipInput {
  /** The entry name; one ending in "/" is a folder entry and carries no data. */
  name: string;
  data?: Uint8Array | string;
}

/** Builds an archive of the entries, in their order, compressed with DEFLATE at level 9. */
export function buildZip(entries: readonly ZipInput[]): Uint8Array {
  const parts: Uint8Array[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, chunk) => {
    if (error) failure = error;
    else parts.push(chunk);
  });
  const encoder = new TextEncoder();
  for (const { name, data } of entries) {
    const bytes = typeof data === "string" ? encoder.encode(data) : (data ?? new Uint8Array());
    const file = name.endsWith("/") ? new ZipPassThrough(name) : new ZipDeflate(name, { level: 9 });
    zip.add(file);
    file.push(bytes, true);
  }
  zip.end();
  if (failure) throw failure;
  return concatBytes(parts);
}
