import type { PackAnalysis } from "@/model/analysis";
import type { ImportModalType } from "./types";

/** Which parts of the analysed source are to be imported. */
export interface ImportFlags {
  skinPack: boolean;
  addonPack: boolean;
  texturePack: boolean;
  worldPack: boolean;
  dynamicWorldPack: boolean;
  worldBehaviorPack: boolean;
  worldResourcePack: boolean;
  arts: boolean;
}

/**
 * Whether the dialog takes a lone resource pack, which the analysis counts as
 * a texture pack, as the resource pack of its project's add-on or world.
 */
export function takesResourcePackOfProject(type: ImportModalType): boolean {
  return type === "ADDON" || type === "WORLD" || type === "DYNAMIC_WORLD";
}

/**
 * The import flags an analysis sets; the add-on and world dialogs take a
 * texture pack as their project's resource pack.
 */
export function importFlagsFromAnalysis(analysis: PackAnalysis, type: ImportModalType): ImportFlags {
  return {
    skinPack: analysis.isSkinPack,
    addonPack: analysis.isAddonPack,
    worldPack: analysis.isWorldPack && !analysis.isDynamicWorldPack,
    dynamicWorldPack: analysis.isDynamicWorldPack,
    texturePack: analysis.isTexturePack || analysis.isResourcePack,
    arts: analysis.hasMarketingArts || analysis.hasStoreArts,
    worldBehaviorPack: analysis.hasBehaviorPack,
    worldResourcePack:
      (analysis.hasResourcePack && !analysis.isTexturePack) ||
      (analysis.isTexturePack && takesResourcePackOfProject(type)),
  };
}
