// Folders of a pack that the copy and the package leave out: a pack's
// "node_modules" holds a script tool's dependencies, which the game never
// reads. They are named, so that nothing of a pack is left behind in silence.
// (A repository's "build" and "target" outside every pack are its build output,
// left out as well, and not the creator's pack content.)

const LEFT_OUT = "node_modules";
const MANIFEST = "manifest.json";

/**
 * The folders named "node_modules" inside a pack (below a folder that holds a
 * "manifest.json"), outermost only, from a source's listing: paths relative
 * to its top joined by "/", a folder's own entry with or without its "/".
 */
export function foldersLeftOut(names: readonly string[]): string[] {
  const packs = new Set<string>();
  for (const name of names) {
    const parts = name.split("/");
    if (parts[parts.length - 1] === MANIFEST) packs.add(parts.slice(0, -1).join("/"));
  }
  const found = new Set<string>();
  for (const name of names) {
    const parts = name.replace(/\/+$/, "").split("/");
    const at = parts.indexOf(LEFT_OUT);
    // A file of that name is copied like any file.
    if (at < 0 || (at === parts.length - 1 && !name.endsWith("/") && !isFolderIn(names, name))) continue;
    const folder = parts.slice(0, at + 1).join("/");
    const inPack = parts.slice(0, at).some((_, depth) => packs.has(parts.slice(0, depth + 1).join("/")));
    if (inPack || packs.has("")) found.add(folder);
  }
  return [...found].sort();
}

/** Whether the listing has entries below `name`, which is then a folder. */
function isFolderIn(names: readonly string[], name: string): boolean {
  return names.some((other) => other.startsWith(`${name}/`));
}
