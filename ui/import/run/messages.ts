// The texts an import run tells the user, and the ids of its toasts.

/** Dictionary keys of what stops an import. */
export const IMPORT_MESSAGES = {
  missingAnalysis: "pack.errors.import.missingPackAnalysis",
  behaviorPack: "pack.errors.import.bpFailed",
  resourcePack: "pack.errors.import.rpFailed",
  skinPack: "pack.errors.import.skinFailed",
  worldPack: "pack.errors.import.worldFailed",
  dynamicWorldPack: "pack.errors.import.dwpFailed",
  texturePack: "pack.errors.import.textureFailed",
  finish: "pack.errors.import.finishFailed",
  cloning: "pack.errors.import.cloningFailed",
  fixArts: "pack.errors.import.fixArtsFailed",
  save: "pack.errors.import.saveProjectFailed",
  unzip: "common.unzippingFileError",
} as const;

export const CLONING_TOAST_ID = "clonning-folder";
export const UNZIPPING_TOAST_ID = "unzipping-file";

/** The warning that an import would replace the open project; closing the dialog clears it. */
export const PROJECT_FOUND_TOAST_ID = "project-found";
