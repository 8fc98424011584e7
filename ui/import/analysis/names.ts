// Text arithmetic on entry names. Archives made on Windows may separate with a
// backslash, so the folder and last-segment helpers accept either separator.

const lastSeparator = (text: string): number => Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\"));

/** The folder holding a name: the name up to its last separator, or "" at the top level. */
export function folderOf(name: string): string {
  const at = lastSeparator(name);
  return at < 0 ? "" : name.slice(0, at);
}

/** The text after the last separator (the whole text when there is none). */
export function lastSegment(path: string): string {
  return path.slice(lastSeparator(path) + 1);
}

/**
 * `lastSegment(name) === segment` for a segment without separators, made no
 * string: the passes test every one of tens of thousands of names this way.
 */
export function endsWithSegment(name: string, segment: string): boolean {
  if (!name.endsWith(segment)) return false;
  const before = name.length - segment.length - 1;
  return before < 0 || name[before] === "/" || name[before] === "\\";
}

/** A world's level data: the folder holding it is the world's own. */
export function isLevelFile(name: string): boolean {
  const file = lastSegment(name);
  return file === "levelname.txt" || file.startsWith("level.dat");
}

/** The first "/"-separated segment after the first occurrence of `marker`, or "" without it. */
export function segmentAfter(text: string, marker: string): string {
  const at = text.indexOf(marker);
  if (at < 0) return "";
  return text.slice(at + marker.length).split("/")[0];
}

/** Every occurrence of `part` cut out of `text`. */
export function removeAll(text: string, part: string): string {
  return text.split(part).join("");
}

const IGNORED = ["__MACOSX/", "/._", ".DS_Store"] as const;

/** Finder's resource forks and folder settings: never part of a pack. */
export function isIgnoredEntry(name: string): boolean {
  return IGNORED.some((junk) => name.includes(junk));
}

/** The last segment of the folder path. */
export function folderPackName(folderPath: string): string {
  return lastSegment(folderPath);
}

/** The file name without its last extension ("My.Pack.mcworld" gives "My.Pack"; no dot gives ""). */
export function filePackName(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  const stem = dot < 0 ? "" : fileName.slice(0, dot);
  return stem.slice(stem.lastIndexOf("/") + 1);
}
