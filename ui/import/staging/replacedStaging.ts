// The staged files of the parts an import replaces, cleared before the new
// source is copied into `out/`, so that nothing of the replaced part reaches
// the package.
import { LogManager } from "@/lib/log/LogManager";
import { ports, type FileStore, type StoreShell } from "@/lib/ports";
import type { PackPart, Project, SkinPack, WorldPack } from "@/model/types";
import { joinPath, stagingSubfolder } from "@/model/paths";
import type { ImportedParts } from "../types";

/** A folder of `out/` that holds one part; `except` names sub-folders that belong to other parts. */
export interface StagedFolder {
  folder: string;
  except: readonly string[];
}

interface Slot extends StagedFolder {
  record: (project: Project) => PackPart | SkinPack | null | undefined;
  /** Whether the import brought a record for this slot. */
  brought: (parts: ImportedParts) => boolean;
}

const WORLD_TEMPLATE = "Content/world_template";
const PACK_FOLDERS = ["behavior_packs", "resource_packs"] as const;

function worldSlots(key: "worldPack" | "dynamicWorldPack"): Slot[] {
  const piece = (project: Project, name: keyof WorldPack) => project[key]?.[name];
  return [
    {
      // The world's own files: everything of the template but its packs.
      folder: WORLD_TEMPLATE,
      except: PACK_FOLDERS,
      record: (project) => piece(project, "world"),
      brought: (parts) => !!parts[key]?.world,
    },
    {
      folder: `${WORLD_TEMPLATE}/behavior_packs`,
      except: [],
      record: (project) => piece(project, "behaviorPack"),
      brought: (parts) => !!parts[key]?.behaviorPack || !!parts.addonPack?.behaviorPack,
    },
    {
      folder: `${WORLD_TEMPLATE}/resource_packs`,
      except: [],
      record: (project) => piece(project, "resourcePack"),
      brought: (parts) => !!parts[key]?.resourcePack || !!parts.addonPack?.resourcePack,
    },
  ];
}

const SLOTS: readonly Slot[] = [
  {
    folder: "Content/skin_pack",
    except: [],
    record: (project) => project.skinPack,
    brought: (parts) => !!parts.skinPack,
  },
  ...worldSlots("worldPack"),
  ...worldSlots("dynamicWorldPack"),
  {
    folder: "Content/resource_packs",
    except: [],
    record: (project) => project.texturePack,
    brought: (parts) => !!parts.texturePack,
  },
  {
    folder: "Content/behavior_packs",
    except: [],
    record: (project) => project.addonPack?.behaviorPack,
    brought: (parts) => !!parts.addonPack?.behaviorPack,
  },
  {
    folder: "Content/resource_packs",
    except: [],
    record: (project) => project.addonPack?.resourcePack,
    brought: (parts) => !!parts.addonPack?.resourcePack,
  },
];

const within = (path: string, folder: string) => path === folder || path.startsWith(`${folder}/`);

/** Whether `path` lies in the part of `owner.folder` that is the owner's, outside its exceptions. */
const owns = (owner: StagedFolder, path: string) =>
  within(path, owner.folder) && !owner.except.some((name) => within(path, `${owner.folder}/${name}`));

/** Whether clearing `cleared` would touch the files of `kept`. */
const overlaps = (cleared: StagedFolder, kept: StagedFolder) =>
  owns(kept, cleared.folder) || owns(cleared, kept.folder);

/**
 * The folders of `out/` whose files belonged to parts of `before` that the
 * import replaced in `after`. A folder that a part kept from `before` also
 * uses (a world and a dynamic world share the template) is left alone.
 */
export function replacedStagingFolders(
  before: Project,
  after: Project,
  parts: ImportedParts,
): StagedFolder[] {
  const replaced: Slot[] = [];
  const kept: Slot[] = [];
  for (const slot of SLOTS) {
    const old = slot.record(before);
    const now = slot.record(after);
    if (!old || !now) continue;
    if (now !== old && slot.brought(parts)) replaced.push(slot);
    else if (now === old) kept.push(slot);
  }
  const folders: StagedFolder[] = [];
  for (const slot of replaced) {
    if (kept.some((other) => overlaps(slot, other))) continue;
    if (folders.some((seen) => seen.folder === slot.folder)) continue;
    folders.push({ folder: slot.folder, except: slot.except });
  }
  return folders;
}

/**
 * Removes the staged folders below the project folder; a folder with
 * exceptions loses everything but those sub-folders. Gives the paths that
 * could not be removed.
 */
export async function clearStagedFolders(
  files: FileStore,
  projectFolder: string,
  folders: readonly StagedFolder[],
): Promise<string[]> {
  const failed: string[] = [];
  const remove = async (path: string) => {
    try {
      if (await files.exists(path)) await files.remove(path, { recursive: true });
    } catch {
      failed.push(path);
    }
  };
  for (const { folder, except } of folders) {
    const path = stagingSubfolder(projectFolder, folder);
    if (!path) continue;
    if (except.length === 0) {
      await remove(path);
      continue;
    }
    let entries;
    try {
      if (!(await files.exists(path))) continue;
      entries = await files.readDir(path);
    } catch {
      failed.push(path);
      continue;
    }
    for (const entry of entries) {
      if (!except.includes(entry.name)) await remove(joinPath(path, entry.name));
    }
  }
  return failed;
}

/**
 * After a merge into the open project, clears the staged files of the parts
 * the import replaced; a folder that cannot be removed is logged.
 */
export async function clearReplacedParts(
  before: Project | null,
  after: Project | null,
  parts: ImportedParts,
  addError: (message: string, ...values: unknown[]) => void,
  shell: Pick<StoreShell, "isDesktopShell" | "files"> = ports.shell(),
): Promise<void> {
  if (!before || !after || before.uuid !== after.uuid || !shell.isDesktopShell()) return;
  const projectFolder = after.paths?.basePath;
  if (!projectFolder) return;
  const folders = replacedStagingFolders(before, after, parts);
  if (folders.length === 0) return;
  void LogManager.debug(
    "|IMPORT| Clearing the staged files of the replaced parts",
    folders.map(({ folder }) => folder),
  );
  const failed = await clearStagedFolders(shell.files, projectFolder, folders);
  if (failed.length > 0)
    addError("[importing] [importPack] → Couldn't clear the staged files of a replaced part | ", failed);
}
