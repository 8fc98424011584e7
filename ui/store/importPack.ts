// The import run: the flagged parts read one after another, the project built
// or merged and saved, the source copied into `out/`, then the art loaded.
import { toast } from "sonner";
import { ImportStatus } from "@/model/enums";
import { copyArt } from "@/model/composition";
import { createEmptyArts } from "@/model/defaults";
import type {
  AddonPack,
  Art,
  Arts,
  InitialAnalyzeResult,
  PackAnalysis,
  PackPart,
  Project,
  WorldPack,
} from "@/model/types";
import { ports } from "@/lib/ports";
import type { AppState } from "@/store/types";
import { createDefaultProject } from "@/import/createDefaultProject";
import { keepPartsInProject } from "@/import/packFile";
import type { ReaderResult } from "@/import/readerResult";
import { clearReplacedParts } from "@/import/replacedStaging";
import type { ImportedParts, ImportModalType, ImportStatusRecord } from "@/import/types";

type Get = () => AppState;
type Set = (partial: Partial<AppState>) => void;

export interface ImportResult {
  packAnalysis: PackAnalysis | null;
  initialAnalyzeResult: InitialAnalyzeResult | null;
  /** Null on success; the message is already in the user's language. */
  error: { message: string } | null;
}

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

const BP_LINE = "[importing] [importPack] → Error while importing Behavior Pack | ";
const RP_LINE = "[importing] [importPack] → Error while importing Resource Pack | ";
const WORLD_LINE = "[importing] [importPack] → Error while importing world pack | ";

/** A part reading that failed; the import stops at it. */
class PartFailure extends Error {
  override name = "PartFailure";
}

const emptyParts = (): ImportedParts => ({
  skinPack: null,
  worldPack: null,
  dynamicWorldPack: null,
  texturePack: null,
  addonPack: null,
});

/** The texture icon of a pack read as a resource pack becomes that pack's icon. */
function textureIconToResourceIcon(analysis: PackAnalysis): void {
  analysis.arts = { ...analysis.arts, resourcePackIcon: analysis.arts.textureIcon, textureIcon: null };
}

/** The text of a key in the user's language; the key itself while no dictionary is in the store. */
export function text(get: Get, key: string): string {
  const { t } = get();
  return typeof t === "function" ? t(key) : key;
}

/**
 * Imports the analysed source. Parts are read in the order add-on, skin pack,
 * world, dynamic world, texture pack; the first failure ends the import before
 * anything is merged, saved or copied, and leaves `importing` set so that the
 * dialog keeps showing the statuses until it is closed.
 */
export async function importPack(
  get: Get,
  type: ImportModalType,
  givenAnalysis?: PackAnalysis | null,
  givenInitial?: InitialAnalyzeResult | null,
): Promise<ImportResult> {
  const { addInfo, addError, addDebug } = get();
  addInfo("|IMPORT| Importing Pack File [START]");
  get().setImportValue("importing", true);
  const state = get().importState;
  const stored = givenAnalysis ?? state.packAnalysis;
  const initial = givenInitial ?? state.initialAnalyzeResult;
  if (!stored || !initial) {
    addError("[importing] [importPack] → Missing packAnalysis or initialAnalyze");
    get().setImportValue("importing", false);
    return {
      packAnalysis: null,
      initialAnalyzeResult: null,
      error: { message: text(get, IMPORT_MESSAGES.missingAnalysis) },
    };
  }
  // The texture pack may re-label the analysis; the analysed record stays as it was.
  const analysis: PackAnalysis = { ...stored, arts: { ...stored.arts } };
  const flags = state.importFlags;
  const status = (key: keyof ImportStatusRecord, value: ImportStatus) => get().setImportStatus(key, value);
  const failed = (message: string): ImportResult => ({
    packAnalysis: analysis,
    initialAnalyzeResult: initial,
    error: { message: text(get, message) },
  });

  const read = async <T>(
    key: keyof ImportStatusRecord,
    reader: (analysis: PackAnalysis) => Promise<ReaderResult<T>>,
    line: string,
    message: string,
  ): Promise<T> => {
    status(key, ImportStatus.IMPORTING);
    const result = await reader(analysis);
    if (result.error || result.response === null) {
      status(key, ImportStatus.ERROR_WHILE_IMPORTING);
      addError(line, result.error_message);
      throw new PartFailure(message);
    }
    status(key, ImportStatus.IMPORTED);
    return result.response;
  };
  const readBehavior = () =>
    read("worldBehaviorPack", get().importBehaviorPack, BP_LINE, IMPORT_MESSAGES.behaviorPack);
  const readResource = () =>
    read("worldResourcePack", get().importResourcePack, RP_LINE, IMPORT_MESSAGES.resourcePack);

  const parts = emptyParts();
  try {
    if (analysis.isAddonPack && flags.addonPack) {
      const addon: Partial<AddonPack> = {};
      parts.addonPack = addon;
      if (analysis.hasBehaviorPack && flags.worldBehaviorPack) addon.behaviorPack = await readBehavior();
      if (analysis.hasResourcePack && flags.worldResourcePack) addon.resourcePack = await readResource();
    }
    if (analysis.isSkinPack && flags.skinPack) {
      parts.skinPack = await read(
        "skinPack",
        get().importSkinPack,
        "[importing] [importPack] → Error while importing skin pack | ",
        IMPORT_MESSAGES.skinPack,
      );
    }
    const readWorld = async (world: PackPart): Promise<Partial<WorldPack>> => {
      const record: Partial<WorldPack> = { world };
      if (analysis.hasBehaviorPack && flags.worldBehaviorPack) record.behaviorPack = await readBehavior();
      if (analysis.hasResourcePack && flags.worldResourcePack && !analysis.isTexturePack) {
        record.resourcePack = await readResource();
      }
      return record;
    };
    if (analysis.isWorldPack && flags.worldPack && !analysis.isDynamicWorldPack) {
      const world = await read("worldPack", get().importWorldPack, WORLD_LINE, IMPORT_MESSAGES.worldPack);
      parts.worldPack = await readWorld(world);
    }
    if (flags.dynamicWorldPack && analysis.isDynamicWorldPack && !analysis.isWorldPack) {
      const world = await read(
        "dynamicWorldPack",
        get().importDynamicWorldPack,
        WORLD_LINE,
        IMPORT_MESSAGES.dynamicWorldPack,
      );
      parts.dynamicWorldPack = await readWorld(world);
    }
    if (analysis.isTexturePack && flags.texturePack) await readTexturePack(get, type, analysis, parts);
  } catch (error) {
    if (error instanceof PartFailure) return failed(error.message);
    throw error;
  }

  status("marketingArts", ImportStatus.IMPORTED);
  status("storeArts", ImportStatus.IMPORTED);

  const result: ImportResult = { packAnalysis: analysis, initialAnalyzeResult: initial, error: null };
  const before = get().project;
  const project = await get().finishImportPackFile(analysis, parts, initial, type);
  if (!project) result.error = { message: text(get, IMPORT_MESSAGES.finish) };
  else {
    // A replaced part's old files must not travel into the next package.
    await clearReplacedParts(before, get().project, parts, addError);
    result.error = await copySource(get, type, analysis.isFolder);
  }

  get().setImportValue("fileLoaded", true);
  get().setImportValue("importing", false);
  get().setImportedOrEditedProject(true);
  addDebug("[DEBUG] [import] [importPack] →  Finishing Import Pack File [END]");
  return result;
}

/** Reads the texture pack and puts it where the dialog wants it. */
async function readTexturePack(
  get: Get,
  type: ImportModalType,
  analysis: PackAnalysis,
  parts: ImportedParts,
): Promise<void> {
  const status = (key: keyof ImportStatusRecord, value: ImportStatus) => get().setImportStatus(key, value);
  const result = await get().importResourcePack(analysis);
  if (result.error || result.response === null) {
    status("texturePack", ImportStatus.ERROR_WHILE_IMPORTING);
    get().addError("[importing] [importPack] → Error while importing texture pack | ", result.error_message);
    const packOfWorld = type === "ADDON" || type === "WORLD" || type === "DYNAMIC_WORLD";
    throw new PartFailure(packOfWorld ? IMPORT_MESSAGES.resourcePack : IMPORT_MESSAGES.texturePack);
  }
  const resourcePack = result.response;
  switch (type) {
    case "ADDON":
      parts.addonPack = { resourcePack };
      analysis.isAddonPack = true;
      analysis.hasResourcePack = true;
      textureIconToResourceIcon(analysis);
      status("worldResourcePack", ImportStatus.IMPORTED);
      status("addonPack", ImportStatus.IMPORTED);
      return;
    case "WORLD":
    case "DYNAMIC_WORLD":
      if (type === "WORLD") {
        parts.worldPack = { resourcePack };
        analysis.isWorldPack = true;
      } else {
        parts.dynamicWorldPack = { resourcePack };
        analysis.isDynamicWorldPack = true;
      }
      textureIconToResourceIcon(analysis);
      status("worldResourcePack", ImportStatus.IMPORTED);
      return;
    case "NORMAL":
    case "TEXTURE":
      if (type === "TEXTURE") analysis.isTexturePack = true;
      parts.texturePack = resourcePack;
      status("texturePack", ImportStatus.IMPORTING);
      status("texturePack", ImportStatus.IMPORTED);
      return;
    default:
      // The skin dialog takes no texture pack.
      return;
  }
}

/** After a failed copy nothing of the source is staged: no part may still show a green tick. */
function markNotStaged(get: Get): void {
  const { importStatus } = get().importState;
  for (const key of Object.keys(importStatus) as (keyof ImportStatusRecord)[]) {
    if (importStatus[key] === ImportStatus.IMPORTED)
      get().setImportStatus(key, ImportStatus.ERROR_WHILE_IMPORTING);
  }
}

/** Copies the source into `out/` and loads the art; the error of the first step that failed, else null. */
async function copySource(
  get: Get,
  type: ImportModalType,
  isFolder: boolean,
): Promise<{ message: string } | null> {
  // The progress toast goes whichever way the copy ends, so a failure never looks like work still running.
  const progressToast = isFolder ? CLONING_TOAST_ID : UNZIPPING_TOAST_ID;
  try {
    return await (isFolder ? cloneFolderSource(get, type) : unzipSource(get, type));
  } finally {
    toast.dismiss(progressToast);
  }
}

async function cloneFolderSource(get: Get, type: ImportModalType): Promise<{ message: string } | null> {
  const fail = (key: string) => ({ message: text(get, key) });
  toast.loading(text(get, "common.clonningFolder"), { id: CLONING_TOAST_ID, dismissible: true });
  const cloned = await get().cloneFolderProject(type);
  const [arts, saved] = await Promise.allSettled([get().fixArts(), get().saveProject()]);
  if (!cloned) {
    markNotStaged(get);
    return fail(IMPORT_MESSAGES.cloning);
  }
  if (arts.status === "rejected") {
    get().addError("[import] [importPack] →  Error while fixing arts | ", arts.reason);
    return fail(IMPORT_MESSAGES.fixArts);
  }
  if (saved.status === "rejected" || !saved.value) {
    get().addError(
      "[import] [importPack] →  Error while saving project | ",
      saved.status === "rejected" ? saved.reason : "not saved",
    );
    return fail(IMPORT_MESSAGES.save);
  }
  toast.success(text(get, "common.clonedFolder"));
  return null;
}

async function unzipSource(get: Get, type: ImportModalType): Promise<{ message: string } | null> {
  const fail = (key: string) => ({ message: text(get, key) });
  toast.loading(text(get, "common.unzippingFile"), { id: UNZIPPING_TOAST_ID, dismissible: true });
  const unzipped = await get()
    .unzipProject(type)
    .catch(() => false);
  try {
    await get().fixArts();
  } catch (error) {
    get().addError("[import] [importPack] →  Error while fixing arts | ", error);
    return fail(IMPORT_MESSAGES.fixArts);
  }
  let saved = false;
  let saveError: unknown = "not saved";
  try {
    saved = await get().saveProject();
  } catch (error) {
    saveError = error;
  }
  if (!saved) {
    get().addError("[import] [importPack] →  Error while saving project | ", saveError);
    return fail(IMPORT_MESSAGES.save);
  }
  if (!unzipped) {
    markNotStaged(get);
    return fail(IMPORT_MESSAGES.unzip);
  }
  toast.success(text(get, "common.unzippedFile"));
  return null;
}

/** The eleven art slots of an import's project, by the arts flag (on: the import's, off: the open project's). */
function finalArts(merged: Arts, open: Arts | null, withArts: boolean, defaultPartnerArt: Art | null): Arts {
  const icon = (slot: "worldIcon" | "resourcePackIcon" | "behaviorPackIcon" | "textureIcon") =>
    merged[slot] ?? open?.[slot] ?? null;
  const fromOpen = (slot: "keyArt" | "partnerArt" | "panorama" | "packIcon" | "thumbnail") =>
    open?.[slot] ?? null;
  const arts = createEmptyArts();
  if (withArts) {
    arts.keyArt = merged.keyArt;
    arts.partnerArt =
      merged.partnerArt ?? copyArt(defaultPartnerArt, (file) => ports.images().createObjectURL(file));
    arts.panorama = merged.panorama;
    arts.packIcon = merged.packIcon;
    arts.thumbnail = merged.thumbnail;
    arts.marketingArts = merged.marketingArts ?? [];
    arts.storeArts = merged.storeArts ?? [];
  } else {
    arts.keyArt = fromOpen("keyArt");
    arts.partnerArt = fromOpen("partnerArt");
    arts.panorama = fromOpen("panorama");
    arts.packIcon = fromOpen("packIcon");
    arts.thumbnail = fromOpen("thumbnail");
    arts.marketingArts = open?.marketingArts ?? [];
    arts.storeArts = open?.storeArts ?? [];
  }
  arts.worldIcon = icon("worldIcon");
  arts.resourcePackIcon = icon("resourcePackIcon");
  arts.behaviorPackIcon = icon("behaviorPackIcon");
  arts.textureIcon = icon("textureIcon");
  return arts;
}

/** The slots the arts flag governs, emptied: with the flag off the open project's art must survive the merge. */
function withoutFlaggedArts(arts: Arts): Arts {
  return {
    ...arts,
    keyArt: null,
    partnerArt: null,
    panorama: null,
    packIcon: null,
    thumbnail: null,
    marketingArts: [],
    storeArts: [],
  };
}

/**
 * Builds the project of the import (new, or merged into the open one),
 * installs it with its art and saves it. Null without an analysis, or without
 * an archive for a file source.
 */
export async function finishImportPackFile(
  get: Get,
  set: Set,
  analysis: PackAnalysis | null,
  parts: ImportedParts,
  initial: InitialAnalyzeResult | null,
  type: ImportModalType,
): Promise<Project | null> {
  if (!analysis) {
    get().addDebug("[DEBUG] [import] [finishImportPackFile] → No Pack Analysis found");
    return null;
  }
  if (!get().importedZipFile && !analysis.isFolder) {
    get().addDebug("[DEBUG] [import] [finishImportPackFile] → No Zip File was imported");
    return null;
  }
  const open = get().project;
  const imported = await createDefaultProject(open, analysis, initial);
  Object.assign(imported, parts);
  const withArts = get().importState.importFlags.arts;
  if (!withArts) imported.arts = withoutFlaggedArts(imported.arts);

  const migrated = await get().migrateProjects(imported, type);
  let merged: Project;
  try {
    // Parts read from an archive are copied into the project folder before anything is installed.
    merged = await keepPartsInProject(migrated, (command, args) => ports.shell().invoke(command, args));
  } catch (error) {
    get().addError("[import] [finishImportPackFile] → Error while keeping the imported parts | ", error);
    return null;
  }
  set({
    project: {
      ...merged,
      arts: finalArts(merged.arts, open?.arts ?? null, withArts, get().defaultPartnerArt),
    },
  });
  await get().saveProject();
  await get().saveSession();
  return imported;
}
