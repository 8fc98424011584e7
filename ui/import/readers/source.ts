// Where a part is read from: the analysed archive in memory, or a folder on disk.
import { joinPath } from "@/model/paths";
import { readFolderTexts } from "@/ipc/archive";
import { ports } from "@/lib/ports";
import { unsanitizedPath } from "../helpers";
import type { SourceArchive } from "../types";

export interface PartSource {
  /** The analysed archive; null for a folder. */
  archive: SourceArchive;
  /** The archive's file or the folder on disk. */
  basePath: string;
  /** The prefix the analysis stripped from its paths, or null. */
  prefix: string | null;
}

/** The path a path of the analysis has in the source. */
export const sourcePath = (source: PartSource, path: string): string =>
  unsanitizedPath(path, source.basePath, source.prefix);

/**
 * An entry of the source as UTF-8 text without a leading byte-order mark;
 * null when the archive has no such entry. A folder file that cannot be read rejects.
 */
export async function readEntryText(
  source: PartSource,
  path: string,
  options: { keep?: boolean } = {},
): Promise<string | null> {
  const resolved = sourcePath(source, path);
  if (source.archive) return source.archive.readText(resolved, options);
  // Files saved by Windows tools often begin with a byte-order mark, which JSON.parse refuses.
  const text = await ports.shell().files.readTextFile(joinPath(source.basePath, resolved));
  return text.replace(/^\uFEFF/, "");
}

/**
 * Of each entry, only its lines that contain one of `needles` (each with its
 * own line end), all in one native answer: a game pack's thirty language files
 * of thousands of lines never pass through the page for the two lines the
 * import reads. Null for an entry the source could not give.
 */
export async function readEntryLines(
  source: PartSource,
  paths: readonly string[],
  needles: readonly string[],
): Promise<Map<string, string | null>> {
  const resolved = paths.map((path) => sourcePath(source, path));
  let texts: Map<string, string | null>;
  if (source.archive) {
    texts = await source.archive.readLines(resolved, needles);
  } else {
    const names = resolved.map((path) => path.replace(/^\/+/, ""));
    const shell = ports.shell();
    const answer = await readFolderTexts(
      source.basePath,
      names,
      (command, args) => shell.invoke(command, args),
      needles,
    );
    texts = new Map(resolved.map((path, index) => [path, answer[names[index]] ?? null]));
  }
  return new Map(paths.map((path, index) => [path, texts.get(resolved[index]) ?? null]));
}
