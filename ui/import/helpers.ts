// Small path and text helpers shared by the part readers, the analysis, the
// merge and the skin editor.
import { listFolder } from "@/ipc/archive";
import { joinPath } from "@/model/paths";
import { ports, type DirEntry } from "@/lib/ports";
import type { PackText } from "@/model/types";

const dropTrailingSlash = (text: string): string => (text.endsWith("/") ? text.slice(0, -1) : text);

/** Whether the segments of `inner` occur one after another, whole, among those of `outer`. */
function containsSegments(outer: string, inner: string): boolean {
  const haystack = outer.split("/").filter(Boolean);
  const needle = inner.split("/").filter(Boolean);
  if (needle.length === 0) return true;
  for (let start = 0; start + needle.length <= haystack.length; start++) {
    if (needle.every((segment, offset) => haystack[start + offset] === segment)) return true;
  }
  return false;
}

/**
 * The path to open in the source for a path of the analysis. The analysis
 * re-bases paths to begin with "Content/"; this puts the stripped prefix back,
 * unless the base path already lies inside it (the user picked that folder).
 */
export function unsanitizedPath(path: string, basePath: string, prefix: string | null | undefined): string {
  if (!prefix) return path;
  if (path === "") return prefix;
  // Whole segments only: a base path ".../MyPackages" does not lie inside "MyPack".
  if (containsSegments(dropTrailingSlash(basePath), dropTrailingSlash(prefix))) return path;
  console.error(
    "[ERROR] [unsanitizedPath] → Sanitized path does not include path to replace",
    path,
    basePath,
    prefix,
  );
  return joinPath(prefix, path);
}

/**
 * Every file and folder below `folder`, each named relative to it with "/"
 * between the parts, and each sub-folder's entries right after the sub-folder
 * itself. Symbolic links are listed but never followed. The native side walks
 * the tree once (a call per folder made a large pack's analysis take seconds)
 * and hands the listing over in pages.
 */
export function readDirRecursive(folder: string): Promise<DirEntry[]> {
  return listFolder(folder, (command, args) => ports.shell().invoke(command, args));
}

export { getDefaultLangIndex } from "@/model/naming";

/**
 * A skin's display name: its translation "skin.<pack>.<skin>" in the first
 * text of the list, else the skin's own localisation name.
 */
export function getSkinDefaultName(
  texts: readonly PackText[] | null | undefined,
  skinName: string,
  packName: string | null | undefined,
): string {
  const key = `skin.${packName ?? ""}.${skinName}`;
  const found = texts?.[0]?.translations?.find((translation) => translation.key === key);
  return found ? found.value : skinName;
}
