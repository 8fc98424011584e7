import { taskSlicer } from "@/lib/taskSlices";
import { emptyInitialAnalyzeResult, type InitialAnalyzeResult } from "@/model/analysis";
import { checkForBehaviorPack, checkForResourcePack, checkForSkinPack } from "./manifestChecks";
import { endsWithSegment, folderOf, lastSegment } from "./names";
import { levelFoldersOf } from "./rules";
import type { SourceArchive } from "../types";

const MANIFEST = "manifest.json";
const SKINS_JSON = "skins.json";
const WORLD_FILES = ["levelname.txt", "world_icon.jpeg", "level.dat"] as const;

/**
 * Whether a name lies outside the packs of every world: a resource pack there
 * is one of its own (a texture pack), while one in a world's "resource_packs/"
 * belongs to that world.
 */
function outsideWorldPacks(name: string, worldFolders: ReadonlySet<string>): boolean {
  for (const folder of worldFolders) {
    if (name.startsWith(folder === "" ? "resource_packs/" : `${folder}/resource_packs/`)) return false;
  }
  return true;
}

/**
 * The folder above the top-most world's own (see `worldWrapper`): a world's
 * own folder is the one holding its level files, and a "world_template"
 * folder is itself the template.
 */
function worldWrapperOf(world: string | null): string {
  if (!world) return "";
  const above = lastSegment(world) === "world_template" ? folderOf(world) : world;
  return above ? `${above}/` : "";
}

/** The top-most folder holding level files, or null for none. */
function topWorldFolder(worldFolders: ReadonlySet<string>): string | null {
  let world: string | null = null;
  for (const folder of worldFolders) if (world === null || folder.length < world.length) world = folder;
  return world;
}

/**
 * A loose pack folder that lies beside the world's own folder, in the same
 * folder, when the world has no pack of that kind inside it: the world's own
 * pack, kept where a repository keeps it. Null otherwise.
 */
function besideWorld(packFolder: string, flat: boolean, world: string, ownPacks: boolean): string | null {
  // Everything lies inside a world at the top: a pack there is no pack beside it.
  if (!packFolder || flat || ownPacks || world === "") return null;
  return folderOf(packFolder) === folderOf(world) && !packFolder.startsWith(`${world}/`) ? packFolder : null;
}

/** The pack folder's name: the last segment of the folder holding the manifest. */
const packFolderName = (name: string): string => lastSegment(folderOf(name));

/** A pack manifest outside the standard pack folders: where it lies and how to name it. */
function looseManifest(name: string, packFolder: string): { manifestPath: string; folderName: string } {
  const folder = folderOf(name);
  // A folder that is itself called "...manifest.json" holds the pack, so it stands for the manifest.
  if (folder.includes(MANIFEST)) return { manifestPath: folder, folderName: packFolder };
  return { manifestPath: name, folderName: folder };
}

/**
 * First pass: what the entry names say about the source. Decisions depend on
 * the order of the names, which is the archive's or the listing's own order.
 */
export async function analyzeEntryNames(
  names: readonly string[],
  archive: SourceArchive,
  basePath: string,
): Promise<InitialAnalyzeResult> {
  const result = emptyInitialAnalyzeResult();
  // Tens of thousands of names: the window keeps drawing meanwhile.
  const slice = taskSlicer();
  const skinsFiles = new Set(names.filter((name) => endsWithSegment(name, SKINS_JSON)).map(folderOf));
  const worldFolders = levelFoldersOf(names);
  // A resource pack that no world holds: only such a pack makes the source a texture pack.
  let ownResourcePack = false;
  // A loose resource pack's manifest: its own pack, unless it lies beside a world as that world's.
  let looseResourcePack = false;

  for (const name of names) {
    const pause = slice();
    if (pause) await pause;
    if (name.includes("Content/")) {
      result.hasContent = true;
      if (name.includes("Content/skin_pack/")) result.hasSkinPackFormat = true;
      if (name.includes("Content/world_template/")) {
        result.hasWorldPackFormat = true;
        if (name.endsWith(MANIFEST)) {
          if (name.includes("behavior_packs")) result.bpFolderName = packFolderName(name);
          if (name.includes("resource_packs")) result.rpFolderName = packFolderName(name);
        }
      }
    }
    if (name.includes("world_template/")) result.hasMcWorldFormat = true;
    if (name.includes("resource_packs/")) {
      result.hasResourcePackFormat = true;
      result.isResourcePack = true;
      if (!ownResourcePack && outsideWorldPacks(name, worldFolders)) ownResourcePack = true;
    }
    if (name.includes("behavior_packs/")) {
      result.hasBehaviorPackFormat = true;
      result.isBehaviorPack = true;
    }
    if (name.includes("resource_packs/") || name.includes("behavior_packs/")) result.hasMcAddonFormat = true;
    if (WORLD_FILES.some((file) => name.includes(file))) {
      result.hasWorldFiles = true;
      if (!name.includes("world_template/") && !name.includes("Content/")) result.hasMcTemplateFormat = true;
    }

    if (!name.endsWith(MANIFEST)) continue;

    // A skin pack as the game reads it, outside the package layout: known by its manifest.
    const folder = folderOf(name);
    if (
      result.skinPackFolder == null &&
      !name.includes("Content/") &&
      lastSegment(name) === MANIFEST &&
      skinsFiles.has(folder) &&
      (await checkForSkinPack(archive, name, basePath))
    ) {
      result.skinPackFolder = folder;
      continue;
    }

    if (await checkForBehaviorPack(archive, name, basePath)) {
      result.bpFolderName = packFolderName(name);
      if (!name.includes("behavior_packs/")) {
        result.isMcAddon = true;
        result.isBehaviorPack = true;
        if (!name.includes("/")) {
          result.mcAddonBPManifestPath = name;
          result.isFlatAddonBp = true;
          continue;
        }
        const loose = looseManifest(name, result.bpFolderName);
        result.mcAddonBPManifestPath = loose.manifestPath;
        result.mcAddonBPFolderName = loose.folderName;
      }
    }

    if (await checkForResourcePack(archive, name, basePath)) {
      result.rpFolderName = packFolderName(name);
      if (!name.includes("resource_packs/")) {
        // A loose resource pack alone is a texture pack, never an add-on.
        result.isResourcePack = true;
        looseResourcePack = true;
        if (!name.includes("/")) {
          result.mcAddonRPManifestPath = name;
          result.isFlatAddonRp = true;
          continue;
        }
        const loose = looseManifest(name, result.rpFolderName);
        result.mcAddonRPManifestPath = loose.manifestPath;
        result.mcAddonRPFolderName = loose.folderName;
      }
    }
  }

  const world = result.hasWorldFiles && !result.hasContent ? topWorldFolder(worldFolders) : null;
  if (world !== null) {
    result.worldWrapper = worldWrapperOf(world);
    result.worldBesidePacks = {
      behaviorPack: besideWorld(
        result.mcAddonBPFolderName,
        result.isFlatAddonBp,
        world,
        result.hasBehaviorPackFormat,
      ),
      resourcePack: besideWorld(
        result.mcAddonRPFolderName,
        result.isFlatAddonRp,
        world,
        result.hasResourcePackFormat,
      ),
    };
  }
  if (result.isResourcePack && result.isBehaviorPack) result.isMcAddon = !result.hasWorldFiles;
  // A world whose only pack is a resource pack stays a world that carries it.
  if (looseResourcePack && !result.worldBesidePacks?.resourcePack) ownResourcePack = true;
  if (result.isResourcePack && !result.isBehaviorPack && ownResourcePack) result.isTexturePack = true;
  if (!result.isMcAddon && !result.hasWorldFiles && !result.isBehaviorPack && result.hasResourcePackFormat) {
    result.isResourcePack = true;
    result.isTexturePack = true;
  }
  return result;
}
