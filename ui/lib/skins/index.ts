export { buildSkinMask, loadMasks, type SkinMask, type SkinMaskName } from "./masks";
export { formatLocalizationSkinName, formatSkinFilePath, skinFileNames, type SkinFileNames } from "./names";
export { ALEX_SKIN, STEVE_SKIN } from "./placeholders";
export { getWidth } from "./preview";
export {
  buildSkinsJson,
  keepsOwnTexture,
  serializeSkinsJson,
  SKIN_PACK_PATH,
  SKINS_JSON_ERROR_TOAST_ID,
  SKINS_JSON_FILE,
  skinsJsonEntry,
  skinsJsonPackName,
  writeSkinsJson,
} from "./skinsJson";
export {
  cleanUnusedPixels,
  createSkinTextureRules,
  detectSkinType,
  type SkinImage,
  type SkinType,
} from "./textures";
