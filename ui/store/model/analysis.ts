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
    textJson: string[];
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
