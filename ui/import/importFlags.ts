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

/** The import flags an analysis sets; the add-on dialog takes a texture pack as the add-on's resource pack. */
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
      (analysis.hasResourcePack && !analysis.isTexturePack) || (analysis.isTexturePack && type === "ADDON"),
  };
}
