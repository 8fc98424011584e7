import { toast } from "sonner";
import { LogManager } from "@/lib/log/LogManager";
import type { PackCardKind } from "@/model/enums";
import type { SingleArtSlot } from "@/model/artRules";
import {
  createDefaultAddonPack,
  createDefaultDynamicWorldPack,
  createDefaultTexturePack,
  createDefaultWorldPack,
} from "@/model/defaults";
import {
  packKindFolder,
  packOf,
  packsContainer,
  templatePackFolder,
  type PackKindSlot,
} from "@/model/packForms";
import type { AddonPack, Arts, Project, WorldPack } from "@/model/types";
import { storeLog } from "@/lib/log/storeLog";
import { joinPath, projectDir, stagingSubfolder } from "@/model/paths";
import { ports } from "@/lib/ports";
import type { SliceCreator } from "./state/appState";
import type { PackResetSlice } from "./state/packResetState";
export type { ResetKind, PackResetSlice } from "./state/packResetState";

const PACK_ICONS: Record<PackKindSlot, SingleArtSlot> = {
  behaviorPack: "behaviorPackIcon",
  resourcePack: "resourcePackIcon",
};

const WORLD_ICONS: readonly SingleArtSlot[] = ["worldIcon", "resourcePackIcon", "behaviorPackIcon"];

const PACK_LABELS: Record<PackKindSlot, string> = { behaviorPack: "common.bp", resourcePack: "common.rp" };

/** A Delete that could not take its files out; shown again, it replaces its toast. */
export const DELETE_FAILED_TOAST_ID = "delete-failed";

/** Beside `out/`: where a deleted folder is moved before it is removed. */
const REMOVED_DIR = "removed";

/** The system's own reason at the end of a file call's error ("…: Permission denied"), without its paths. */
function systemReason(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  return text.split(": ").pop()?.trim() || text;
}

/** The container without one pack, over the container's defaults. */
function withoutPack<T extends WorldPack | AddonPack>(defaults: T, current: T | null, slot: PackKindSlot): T {
  const { behaviorPack, resourcePack, ...rest } = { ...defaults, ...current } as WorldPack;
  const kept = slot === "behaviorPack" ? { resourcePack } : { behaviorPack };
  // A pack the container did not hold stays absent rather than becoming an undefined key.
  return { ...rest, ...(Object.values(kept)[0] ? kept : {}) } as T;
}

/**
 * The world container with the pack's folder left out of the world's packed
 * part: a world read from an archive carries its own packs in it, and each
 * packaging unpacks it again.
 */
function leavingOut(container: WorldPack, folder: string): WorldPack {
  const { world } = container;
  if (!world?.file) return container;
  const excluded = world.excludedFolders ?? [];
  if (excluded.includes(folder)) return container;
  return { ...container, world: { ...world, excludedFolders: [...excluded, folder] } };
}

/**
 * The project with one pack taken out of the container that holds its packs,
 * whatever the composition (a mash-up's world included), so that the card
 * offers Load again and no record names files that are gone.
 */
function removePack(
  project: Project,
  container: PackCardKind | null,
  slot: PackKindSlot,
  staged: string,
): Partial<Project> {
  const inTemplate = staged.slice(WORLD_TEMPLATE.length);
  switch (container) {
    case "ADDON":
      return { addonPack: withoutPack(createDefaultAddonPack(), project.addonPack, slot) };
    case "WORLD":
      return {
        worldPack: leavingOut(withoutPack(createDefaultWorldPack(), project.worldPack, slot), inTemplate),
      };
    case "DYNAMIC_WORLD":
      return {
        dynamicWorldPack: leavingOut(
          withoutPack(createDefaultDynamicWorldPack(), project.dynamicWorldPack, slot),
          inTemplate,
        ),
      };
    default:
      return {};
  }
}

const WORLD_TEMPLATE = "Content/world_template/";

/**
 * The staging folder of a pack, relative to `out/`: an add-on's where the
 * import recorded it; a world's too when that lies in the template's kind
 * folder (a pack loaded onto the world), else where the template keeps it
 * by its folder name, since a world's own packs are recorded by where they
 * sat in the world's source.
 */
function stagedPackFolder(project: Project, container: PackCardKind | null, slot: PackKindSlot): string {
  const pack = container ? packOf(project, container, slot) : undefined;
  if (container === "ADDON") return pack?.filePath || packKindFolder(container, slot);
  const kindFolder = packKindFolder("WORLD", slot);
  const recorded = (pack?.filePath ?? "").replace(/\/+$/, "");
  if (recorded === kindFolder || recorded.startsWith(`${kindFolder}/`)) return recorded;
  return WORLD_TEMPLATE + templatePackFolder(slot, pack?.folderName);
}

/** Whether a world container holds a world or one of its packs. */
const holdsWorld = (container: WorldPack | null | undefined): boolean =>
  !!container && (!!container.world || !!container.behaviorPack || !!container.resourcePack);

/** A default world container without world and packs. */
function emptyContainer(defaults: WorldPack): WorldPack {
  const next: Partial<WorldPack> = { ...defaults };
  delete next.world;
  delete next.behaviorPack;
  delete next.resourcePack;
  return next as WorldPack;
}

export const createPackResetSlice: SliceCreator<PackResetSlice> = (set, get) => {
  const log = storeLog(get);

  /**
   * Takes a folder out of the project's staging folder: moved aside out of
   * `out/` in one rename, then removed, so that it is either wholly staged or
   * not staged at all. Gives why it could not be moved, or null once it is
   * out of `out/` (or was never there).
   */
  const removeStaged = async (project: Project, relative: string): Promise<string | null> => {
    const shell = ports.shell();
    if (!shell.isDesktopShell()) return null;
    const folder = projectDir(await shell.appDataDir(), project.uuid);
    // Pack paths come from imported data: only folders inside the staging folder are removed.
    const staged = folder ? stagingSubfolder(folder, relative) : null;
    if (!folder || !staged) {
      log.warn("[reset] → Staging folder outside the project, not removed", relative);
      return null;
    }
    let found = false;
    try {
      found = await shell.files.exists(staged);
    } catch {
      found = false;
    }
    if (!found) return null;
    const aside = joinPath(folder, REMOVED_DIR, `${Date.now()}-${Math.random().toString(36).slice(2, 10)}`);
    try {
      await shell.files.mkdir(joinPath(folder, REMOVED_DIR), { recursive: true });
      await shell.files.rename(staged, aside);
    } catch (error) {
      log.error("[reset] → Couldn't remove the staging folder", staged, error);
      return systemReason(error);
    }
    try {
      await shell.files.remove(aside, { recursive: true });
    } catch (error) {
      // Out of `out/` it no longer reaches a package; the project's folder goes with the project.
      log.warn("[reset] → Couldn't remove the folder set aside", aside, error);
    }
    return null;
  };

  /** Tells the creator that a Delete changed nothing, and why. */
  const refuseDelete = (label: string, relative: string, reason: string): false => {
    const message = get().t("pack.errors.deleteFailed", {
      pack: get().t(label),
      folder: relative.replace(/\/+$/, ""),
      reason,
    });
    toast.error(message, { id: DELETE_FAILED_TOAST_ID });
    return false;
  };

  /** Lays the change over the project as it is now, when it is still the project the reset began on. */
  const finish = (started: Project, change: Partial<Project>, icons: readonly SingleArtSlot[]): boolean => {
    const current = get().project;
    if (!current || current.uuid !== started.uuid) return false;
    const cleared = Object.fromEntries(icons.map((slot) => [slot, null])) as Partial<Arts>;
    set({ project: { ...current, ...change, arts: { ...current.arts, ...cleared } } });
    return true;
  };

  const resetPack = async (project: Project, slot: PackKindSlot): Promise<boolean> => {
    const icon = PACK_ICONS[slot];
    const container = packsContainer(project);
    const filePath = container ? packOf(project, container, slot)?.filePath : undefined;
    if (slot === "behaviorPack" && container !== "ADDON") void LogManager.info("WORLD BP PATH", filePath);
    const staged = stagedPackFolder(project, container, slot);
    // Files that stay staged keep their record, icon and card: the package would carry them.
    const failed = await removeStaged(project, staged);
    if (failed !== null) return refuseDelete(PACK_LABELS[slot], staged, failed);
    await get().deleteArt(icon);
    return finish(project, removePack(project, container, slot, staged), [icon]);
  };

  const resetWorldPart = async (project: Project, dynamic: boolean): Promise<boolean> => {
    const change: Partial<Project> = dynamic
      ? { dynamicWorldPack: emptyContainer(createDefaultDynamicWorldPack()) }
      : { worldPack: emptyContainer(createDefaultWorldPack()) };
    // A world and a dynamic world share the template folder and the world's icons:
    // while the other one is loaded, only this card's record is emptied.
    if (holdsWorld(dynamic ? project.worldPack : project.dynamicWorldPack)) {
      log.info("[reset] → The world template is shared, only the card's part is removed");
      return finish(project, change, []);
    }
    const failed = await removeStaged(project, WORLD_TEMPLATE);
    if (failed !== null)
      return refuseDelete(dynamic ? "home.dynamic_world" : "project.world", WORLD_TEMPLATE, failed);
    // The reset goes on once any icon is gone; the others finish on their own.
    const deletions = WORLD_ICONS.map((slot) =>
      get()
        .deleteArt(slot)
        .catch((error: unknown) => log.warn("[reset] → Couldn't delete an icon", slot, error)),
    );
    await Promise.race(deletions);
    return finish(project, change, WORLD_ICONS);
  };

  return {
    resetWorld: async (kind) => {
      const project = get().project;
      if (!project) return false;
      switch (kind) {
        case "BEHAVIOR_PACK":
          return resetPack(project, "behaviorPack");
        case "RESOURCE_PACK":
          return resetPack(project, "resourcePack");
        case "WORLD":
          return resetWorldPart(project, false);
        case "DYNAMIC_WORLD":
          return resetWorldPart(project, true);
      }
    },

    resetTexture: async () => {
      const project = get().project;
      if (!project) return false;
      const staged = project.texturePack?.filePath || "Content/resource_packs";
      const failed = await removeStaged(project, staged);
      if (failed !== null) return refuseDelete("project.texturePack", staged, failed);
      const texturePack = createDefaultTexturePack();
      texturePack.manifest.header.version = [];
      return finish(project, { texturePack }, ["textureIcon"]);
    },
  };
};
