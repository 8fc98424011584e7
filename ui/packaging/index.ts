// The pack writers and the rules they share, for the packaging driver and the world writers.
export { packageAddonPack } from "./addonPack";
export { packageSkinPack } from "./skinPack";
export { packageTexturePack } from "./texturePack";
export { packageDynamicWorldPack, packageWorldPack } from "./worldPack";
export { applyAuthorMetadata, combineAuthors, type AuthorSettings } from "./authorMetadata";
export { clearUnnecesaryDirectories } from "./clearUnnecesaryDirectories";
export {
  fillEmptyPackTexts,
  languageFileName,
  languageList,
  LANGUAGES_FILE,
  skinLanguageForm,
  standardLanguageForm,
  textureLanguageForm,
  writeLanguageFiles,
  writeLanguagesJson,
  type LanguageForm,
} from "./languageFiles";
export * from "./layout";
export { normalizeMapPackManifests, type MapPackGroup } from "./mapPackManifests";
export {
  cleanVersionText,
  dedupeDependencies,
  normalizeVersionNumbers,
  versionElementsAsNumbers,
} from "./manifestVersions";
export { pickManifestUuids, writePairedManifest } from "./manifestUuids";
export { toPackageJson } from "./packageJson";
export { PACK_ICON_FILE, saveIcon, WORLD_ICON_FILE, type SaveIconOptions } from "./saveIcon";
export * from "./writerResult";
