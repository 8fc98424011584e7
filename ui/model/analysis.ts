/** First pass of the import analysis: flags and names read from the entry names. */
export interface InitialAnalyzeResult {
  hasContent: boolean;
  hasSkinPackFormat: boolean;
  hasWorldPackFormat: boolean;
  hasMcWorldFormat: boolean;
  hasMcTemplateFormat: boolean;
  hasResourcePackFormat: boolean;
  hasBehaviorPackFormat: boolean;
  hasMcAddonFormat: boolean;
  isMcAddon: boolean;
  hasWorldFiles: boolean;
  mcAddonBPManifestPath: string;
  mcAddonRPManifestPath: string;
  mcAddonRPFolderName: string;
  mcAddonBPFolderName: string;
  rpFolderName: string;
  bpFolderName: string;
  isFlatAddonRp: boolean;
  isFlatAddonBp: boolean;
  isBehaviorPack: boolean;
  isResourcePack: boolean;
  isTexturePack: boolean;
  /**
   * The folder of the source holding a skin pack in the game's own form (its
   * `manifest.json` with a skin module, and `skins.json` beside it): "" at the
   * top, null when there is none. Absent from analyses stored before.
   */
  skinPackFolder?: string | null;
  /**
   * The folder a world outside the package layout lies below, ending in "/"
   * ("castle-main/" for "castle-main/level.dat" or
   * "castle-main/world_template/level.dat"); "" when the world lies at the top
   * or in "world_template/" there. Absent from analyses stored before.
   */
  worldWrapper?: string;
  /**
   * Packs that lie beside a world outside the package layout (a repository's
   * "world_template/" with "behaviors/" beside it) and belong to it: the
   * source folder of each, staged by a copy of its own into the world's
   * pack folders; null for none. Absent from analyses stored before.
   */
  worldBesidePacks?: { behaviorPack: string | null; resourcePack: string | null };
}

export interface ArtReference {
  path: string;
}

export interface IconReference {
  path: string;
  url_blob_path: string;
  file: File | null;
}

export interface AnalysisPackPaths {
  textFiles: string[];
  langJson: string;
  path: string;
  folderName: string;
  packIcon: IconReference | null;
  manifest: string;
}

export interface AnalysisArts {
  textureIcon: ArtReference | null;
  keyArt: ArtReference | null;
  partnerArt: ArtReference | null;
  panorama: ArtReference | null;
  marketingArts: ArtReference[];
  storeArts: ArtReference[];
  packIcon: ArtReference | null;
  thumbnail: ArtReference | null;
  worldIcon: ArtReference | null;
  resourcePackIcon: ArtReference | null;
  behaviorPackIcon: ArtReference | null;
}

/** Second pass of the import analysis, with the paths of every part. */
export interface PackAnalysis {
  isSkinPack: boolean;
  isTexturePack: boolean;
  isWorldPack: boolean;
  isAddonPack: boolean;
  isDynamicWorldPack: boolean;
  isResourcePack: boolean;
  hasContent: boolean;
  defaultPackName: string;
  skinPackPaths: {
    skinFiles: string[];
    textFiles: string[];
    manifest: string;
    text_json: string;
    skins_json: string;
  };
  worldPackFilePaths: {
    textFiles: string[];
    manifest: string;
    textJson: string;
    world_icon: IconReference | null;
    world_behavior_packs_json: string;
    world_resource_packs_json: string;
    path: string;
  };
  hasBehaviorPack: boolean;
  behaviorPack: AnalysisPackPaths;
  hasResourcePack: boolean;
  resourcePack: AnalysisPackPaths;
  hasMarketingArts: boolean;
  hasStoreArts: boolean;
  arts: AnalysisArts;
  fileOrFolderPath: string;
  pathToReplace: string | null;
  isFolder: boolean;
}

/**
 * Whether the analysis found its skin pack in the game's own form (outside the
 * package layout): its paths are then the source's own names, with no prefix
 * to put back in front of them.
 */
export function isGameFormSkinPack(analysis: PackAnalysis): boolean {
  const { manifest } = analysis.skinPackPaths;
  return analysis.isSkinPack && manifest !== "" && !manifest.includes("Content/skin_pack/");
}

/** A first-pass result before any name was read: every flag false, every text empty. */
export function emptyInitialAnalyzeResult(): InitialAnalyzeResult {
  return {
    hasContent: false,
    hasSkinPackFormat: false,
    hasWorldPackFormat: false,
    hasMcWorldFormat: false,
    hasMcTemplateFormat: false,
    hasResourcePackFormat: false,
    hasBehaviorPackFormat: false,
    hasMcAddonFormat: false,
    isMcAddon: false,
    hasWorldFiles: false,
    mcAddonBPManifestPath: "",
    mcAddonRPManifestPath: "",
    mcAddonRPFolderName: "",
    mcAddonBPFolderName: "",
    rpFolderName: "",
    bpFolderName: "",
    isFlatAddonRp: false,
    isFlatAddonBp: false,
    isBehaviorPack: false,
    isResourcePack: false,
    isTexturePack: false,
    skinPackFolder: null,
    worldWrapper: "",
    worldBesidePacks: { behaviorPack: null, resourcePack: null },
  };
}

export function emptyPackPaths(): AnalysisPackPaths {
  return { textFiles: [], langJson: "", path: "", folderName: "", packIcon: null, manifest: "" };
}

/** Where the analysed source lies and what it is called. */
export interface AnalysedSource {
  fileOrFolderPath: string;
  isFolder: boolean;
  defaultPackName: string;
}

/** The second-pass record as it starts, seeded from the first pass. */
export function createPackAnalysis(initial: InitialAnalyzeResult, source: AnalysedSource): PackAnalysis {
  return {
    isSkinPack: false,
    isTexturePack: initial.isTexturePack,
    isWorldPack: false,
    isAddonPack: initial.isMcAddon,
    isDynamicWorldPack: false,
    isResourcePack: initial.isResourcePack,
    hasContent: initial.hasContent,
    defaultPackName: source.defaultPackName,
    skinPackPaths: { skinFiles: [], textFiles: [], manifest: "", text_json: "", skins_json: "" },
    worldPackFilePaths: {
      textFiles: [],
      manifest: "",
      textJson: "",
      world_icon: null,
      world_behavior_packs_json: "",
      world_resource_packs_json: "",
      path: "",
    },
    hasBehaviorPack: false,
    behaviorPack: emptyPackPaths(),
    hasResourcePack: false,
    resourcePack: emptyPackPaths(),
    hasMarketingArts: false,
    hasStoreArts: false,
    arts: {
      textureIcon: null,
      keyArt: null,
      partnerArt: null,
      panorama: null,
      marketingArts: [],
      storeArts: [],
      packIcon: null,
      thumbnail: null,
      worldIcon: null,
      resourcePackIcon: null,
      behaviorPackIcon: null,
    },
    fileOrFolderPath: source.fileOrFolderPath,
    pathToReplace: null,
    isFolder: source.isFolder,
  };
}
