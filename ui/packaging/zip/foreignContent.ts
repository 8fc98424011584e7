// A Marketplace package's "Content/" holds the pack folders only. Imported
// repositories bring their tooling along (package.json, TypeScript sources,
// licences, CI files); none of it belongs in the package.
import type { DirEntry, FileStore } from "@/lib/ports";
import {
  BEHAVIOR_PACKS_DIR,
  CONTENT_DIR,
  filePath,
  holdsPackBelow,
  MANIFEST_FILE,
  RESOURCE_PACKS_DIR,
  SKIN_PACK_DIR,
  WORLD_TEMPLATE_DIR,
} from "@/packaging/layout";

const CONTENT_FOLDERS: readonly string[] = [
  SKIN_PACK_DIR,
  WORLD_TEMPLATE_DIR,
  RESOURCE_PACKS_DIR,
  BEHAVIOR_PACKS_DIR,
];
const PACK_KIND_FOLDERS: readonly string[] = [RESOURCE_PACKS_DIR, BEHAVIOR_PACKS_DIR];

/** Tooling and repository files that never belong to a world; a world's own files are kept. */
const TOOLING_FILE =
  /^(package(-lock)?\.json|tsconfig(\..+)?\.json|jsconfig\.json|eslint\.config\..+|\.eslintrc.*|\.prettierrc.*|.*\.md|license(\..+)?|crowdin\.ya?ml|\.git.*|\.editorconfig|\.npmrc|.*\.ts|.*\.py)$/i;
const TOOLING_FOLDER = /^(scripts|tools|node_modules|\.git.*|\.vscode|\.idea)$/i;

const isTooling = (entry: DirEntry): boolean =>
  entry.isDirectory && !entry.isSymlink ? TOOLING_FOLDER.test(entry.name) : TOOLING_FILE.test(entry.name);

async function holdsManifest(files: FileStore, folder: string): Promise<boolean> {
  const entries = await files.readDir(folder);
  return entries.some((entry) => entry.isFile && entry.name === MANIFEST_FILE);
}

async function listOrEmpty(files: FileStore, folder: string): Promise<DirEntry[]> {
  try {
    return await files.readDir(folder);
  } catch {
    return [];
  }
}

/** What does not belong in the package, relative to the staging folder. */
async function findForeign(files: FileStore, staging: string): Promise<string[]> {
  const foreign: string[] = [];
  const content = filePath(staging, CONTENT_DIR);

  /** Inside `resource_packs/` or `behavior_packs/`: only folders that hold a pack. */
  const packKindFolder = async (relative: string) => {
    const folder = filePath(staging, relative);
    // A pack staged straight into the kind folder makes the whole folder a pack.
    if (await holdsManifest(files, folder).catch(() => true)) return;
    for (const entry of await listOrEmpty(files, folder)) {
      const pack = entry.isDirectory && !entry.isSymlink;
      const isPack = pack && (await holdsManifest(files, filePath(folder, entry.name)).catch(() => true));
      if (!isPack) foreign.push(`${relative}/${entry.name}`);
    }
  };

  for (const entry of await listOrEmpty(files, content)) {
    const relative = `${CONTENT_DIR}/${entry.name}`;
    if (!entry.isDirectory || entry.isSymlink || !CONTENT_FOLDERS.includes(entry.name)) {
      foreign.push(relative);
    } else if (PACK_KIND_FOLDERS.includes(entry.name)) {
      await packKindFolder(relative);
    } else if (entry.name === WORLD_TEMPLATE_DIR) {
      for (const inner of await listOrEmpty(files, filePath(content, entry.name))) {
        if (PACK_KIND_FOLDERS.includes(inner.name) && inner.isDirectory && !inner.isSymlink) {
          await packKindFolder(`${relative}/${inner.name}`);
        } else if (isTooling(inner)) {
          foreign.push(`${relative}/${inner.name}`);
        }
      }
    }
  }
  return foreign;
}

export interface LeftOutContent {
  /** What was removed, relative to the staging folder. */
  removed: string[];
  /**
   * Folders outside the pack folders that hold a pack's manifest: the
   * creator's pack files, staged where no pack goes. They are never removed;
   * a package without them would lose them.
   */
  packContent: string[];
}

/**
 * Removes from the staging folder's "Content/" everything that is not part
 * of a pack or of the world template, and says what was left out, relative
 * to the staging folder. `onFailure` hears of an entry that could not be
 * removed (it then travels in the package).
 */
export async function leaveOutForeignContent(
  files: FileStore,
  staging: string,
  onFailure: (relative: string, error: unknown) => void,
): Promise<LeftOutContent> {
  const foreign = await findForeign(files, staging);
  const removed: string[] = [];
  const packContent: string[] = [];
  for (const relative of foreign) {
    const path = filePath(staging, relative);
    if (await holdsPackBelow(files, path)) {
      packContent.push(relative);
      continue;
    }
    try {
      await files.remove(path, { recursive: true });
      removed.push(relative);
    } catch (error) {
      onFailure(relative, error);
    }
  }
  return { removed, packContent };
}
