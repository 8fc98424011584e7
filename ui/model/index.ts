// The project model in one place: records, defaults and the functions that read them.
export type * from "./types";
export * from "./defaults";
export { createPackAnalysis, emptyInitialAnalyzeResult } from "./analysis";
export { getPackTypeFromAnalysis, getProjectPropsByPacks, hasAnyPart, isDynamicPack } from "./packType";
export {
  getDefaultLangIndex,
  getDefaultTextLanguage,
  getProjectName,
  getProjectNameFormatted,
} from "./naming";
export { compareVersions, normalizeVersion, parseVersion, toVersionOptions } from "./versions";
export { TextActionError } from "./texts";
