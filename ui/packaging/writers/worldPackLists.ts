// The lists by which a world attaches its packs: "world_behavior_packs.json" and "world_resource_packs.json".
import type { DirEntry, FileStore } from "@/lib/ports";
import { parseGameJson } from "@/lib/gameJson";
import type { Manifest, PackPart, WorldPack } from "@/model/types";
import { BEHAVIOR_PACKS_DIR, filePath, MANIFEST_FILE, RESOURCE_PACKS_DIR } from "@/packaging/layout";
import { normalizeVersionNumbers } from "./manifestVersions";
import { toPackageJson } from "./packageJson";

export const WORLD_RESOURCE_PACKS_FILE = "world_resource_packs.json";
export const WORLD_BEHAVIOR_PACKS_FILE = "world_behavior_packs.json";

/** The project's pack's entry of "world_resource_packs.json" or "world_behavior_packs.json". */
export function worldPackListEntry(manifest: Manifest): { version: number[]; pack_id: string } {
  return {
    version: normalizeVersionNumbers(manifest.header.version, "header.version"),
    pack_id: manifest.header.uuid,
  };
}

/** The pack an entry names, in lower case (the game does not tell the cases of a uuid apart); null for none. */
function packIdOf(entry: unknown): string | null {
  const id = typeof entry === "object" && entry !== null ? (entry as { pack_id?: unknown }).pack_id : null;
  return typeof id === "string" ? id.toLowerCase() : null;
}

/**
 * The world's list of attached packs with the project's pack in it: every
 * pack the world already attached stays, in the world's order and with its
 * own version; the project's pack takes its entry's place (and its version
 * from the form), or is added at the end.
 */
export function mergeWorldPackList(existing: unknown, manifest: Manifest): unknown[] {
  const entry = worldPackListEntry(manifest);
  const list = Array.isArray(existing) ? [...(existing as unknown[])] : [];
  const id = entry.pack_id.toLowerCase();
  const at = list.findIndex((item) => packIdOf(item) === id);
  if (at < 0) list.push(entry);
  else list[at] = { ...(list[at] as object), ...entry };
  return list;
}

/**
 * The list without the entries of packs the world does not hold (`held`, in
 * lower case): a list naming a pack the package lacks would have the game
 * look for it. An entry that names no pack stays, and every kept entry keeps
 * all its members.
 */
export function heldPackList(list: readonly unknown[], held: ReadonlySet<string>): unknown[] {
  return list.filter((entry) => {
    const id = packIdOf(entry);
    return id === null || held.has(id);
  });
}

/** The list file the world brought, parsed; null when there is none or it is no JSON the game reads. */
async function readWorldPackList(files: FileStore, path: string): Promise<unknown> {
  try {
    if (!(await files.exists(path))) return null;
    return parseGameJson(await files.readTextFile(path));
  } catch {
    return null;
  }
}

/** A pack's header uuid in lower case; "" for a folder without a manifest, null for one that cannot be read. */
async function manifestUuid(files: FileStore, folder: string, entries: DirEntry[]): Promise<string | null> {
  if (!entries.some((entry) => entry.isFile && entry.name === MANIFEST_FILE)) return "";
  try {
    const uuid = (parseGameJson(await files.readTextFile(filePath(folder, MANIFEST_FILE))) as Manifest)
      ?.header?.uuid;
    return typeof uuid === "string" && uuid !== "" ? uuid.toLowerCase() : null;
  } catch {
    return null;
  }
}

/**
 * The uuids of the packs in a kind folder of the template: one sitting
 * straight in it and one in each of its folders. Null when a pack's manifest
 * cannot be read: what it holds is then unknown.
 */
async function heldPackIds(files: FileStore, folder: string): Promise<Set<string> | null> {
  const held = new Set<string>();
  try {
    if (!(await files.exists(folder))) return held;
    const entries = await files.readDir(folder);
    const packs: [string, DirEntry[]][] = [[folder, entries]];
    for (const entry of entries) {
      if (!entry.isDirectory || entry.isSymlink) continue;
      const inner = filePath(folder, entry.name);
      packs.push([inner, await files.readDir(inner)]);
    }
    for (const [path, listed] of packs) {
      const uuid = await manifestUuid(files, path, listed);
      if (uuid === null) return null;
      if (uuid !== "") held.add(uuid);
    }
  } catch {
    return null;
  }
  return held;
}

/**
 * Writes the world's two lists so that they name exactly the packs the
 * template holds, once every pack is in place: the project's pack of a kind
 * takes or adds its entry, an entry whose pack is there stays as it was,
 * and one whose pack is not (one the creator deleted) goes. A list of a kind
 * the project has no pack of is left as the world brought it unless an
 * entry goes; when what a kind folder holds cannot be told, nothing goes.
 */
export async function saveWorldPackLists(
  files: FileStore,
  template: string,
  group: WorldPack,
): Promise<void> {
  const lists: [PackPart | undefined, string, string][] = [
    [group.resourcePack, WORLD_RESOURCE_PACKS_FILE, RESOURCE_PACKS_DIR],
    [group.behaviorPack, WORLD_BEHAVIOR_PACKS_FILE, BEHAVIOR_PACKS_DIR],
  ];
  for (const [pack, name, kindFolder] of lists) {
    const path = filePath(template, name);
    const existing = await readWorldPackList(files, path);
    const list = pack ? mergeWorldPackList(existing, pack.manifest) : existing;
    if (!Array.isArray(list)) continue;
    const held = await heldPackIds(files, filePath(template, kindFolder));
    const kept = held ? heldPackList(list, held) : list;
    if (!pack && kept.length === list.length) continue;
    await files.writeTextFile(path, toPackageJson(kept));
  }
}
