import type { ImportStatus } from "@/model/enums";
import type { PackAnalysis } from "@/model/analysis";
import { takesResourcePackOfProject, type ImportFlags } from "./importFlags";
import type { ImportModalType, ImportStatusRecord } from "./types";

/** One part the import dialog can list. */
export type ImportItemKey =
  | "skinPack"
  | "worldPack"
  | "dynamicWorldPack"
  | "behaviorPack"
  | "resourcePack"
  | "texturePack"
  | "arts"
  | "addonPack";

export interface ImportItem {
  key: ImportItemKey;
  /** Dictionary key of the row's label. */
  label: string;
  /** Whether the analysis found the part that the dialog of this type imports. */
  found(analysis: PackAnalysis, type: ImportModalType): boolean;
  /** The import flag the row's switch shows. */
  flag: keyof ImportFlags;
  /** The part's progress. */
  status(statuses: ImportStatusRecord): ImportStatus;
}

function item(
  key: ImportItemKey,
  label: string,
  found: ImportItem["found"],
  flag: keyof ImportFlags,
  status: ImportItem["status"] = (s) => s[flag as keyof ImportStatusRecord],
): ImportItem {
  return { key, label, found, flag, status };
}

export const IMPORT_ITEMS: Readonly<Record<ImportItemKey, ImportItem>> = {
  skinPack: item("skinPack", "project.skinPack", (a) => a.isSkinPack, "skinPack"),
  worldPack: item("worldPack", "project.world", (a) => a.isWorldPack && !a.isDynamicWorldPack, "worldPack"),
  dynamicWorldPack: item(
    "dynamicWorldPack",
    "home.dynamic_world",
    (a) => a.isDynamicWorldPack,
    "dynamicWorldPack",
  ),
  behaviorPack: item("behaviorPack", "common.bp", (a) => a.hasBehaviorPack, "worldBehaviorPack"),
  resourcePack: item(
    "resourcePack",
    "common.rp",
    // A lone resource pack is a texture pack to the analysis, and the add-on's or world's pack to their dialogs.
    (a, type) => a.hasResourcePack && (!a.isTexturePack || takesResourcePackOfProject(type)),
    "worldResourcePack",
  ),
  texturePack: item("texturePack", "project.texturePack", (a) => a.isTexturePack, "texturePack"),
  arts: item(
    "arts",
    "project.art",
    (a) => a.hasMarketingArts || a.hasStoreArts,
    "arts",
    // The status values rise from running to failed, so the row shows the further of its two parts.
    (s) => Math.max(s.marketingArts, s.storeArts) as ImportStatus,
  ),
  addonPack: item("addonPack", "project.addOn", (a) => a.isAddonPack, "addonPack"),
};

/** The parts each dialog type offers, in the order of its rows; an add-on shows as its two packs. */
export const IMPORT_ITEM_KEYS: Readonly<Record<ImportModalType, readonly ImportItemKey[]>> = {
  NORMAL: [
    "skinPack",
    "worldPack",
    "dynamicWorldPack",
    "behaviorPack",
    "resourcePack",
    "texturePack",
    "arts",
  ],
  WORLD: ["worldPack", "dynamicWorldPack", "behaviorPack", "resourcePack"],
  ADDON: ["behaviorPack", "resourcePack"],
  TEXTURE: ["texturePack"],
  DYNAMIC_WORLD: [],
  SKIN: [],
};

/** The items a dialog type offers; an unknown type offers what "NORMAL" does. */
export function importItemsFor(type: ImportModalType): ImportItem[] {
  return (IMPORT_ITEM_KEYS[type] ?? IMPORT_ITEM_KEYS.NORMAL).map((key) => IMPORT_ITEMS[key]);
}

const INFO_KEYS: Record<ImportModalType, string> = {
  NORMAL: "pack.import.info.normal",
  WORLD: "pack.import.info.world",
  TEXTURE: "pack.import.info.texture",
  ADDON: "pack.import.info.addon",
  SKIN: "pack.import.info.skin",
  DYNAMIC_WORLD: "pack.import.info.dynamic_world",
};

/** Dictionary key of the line under the dialog's title. */
export function importInfoKey(type: ImportModalType): string {
  return INFO_KEYS[type] ?? INFO_KEYS.NORMAL;
}
