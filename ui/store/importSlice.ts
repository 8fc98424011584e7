import { toast } from "sonner";
import { analyzePackFile, type AnalysisRecords, type StoredAnalysis } from "@/import/analyzePackFile";
import { createFixArts } from "@/import/fixArts";
import { fixProjectTexts } from "@/import/fixProjectTexts";
import { readDirRecursive } from "@/import/helpers";
import { createImportReaderActions, type ImportReaderActions } from "@/import/importActions";
import type { ImportFlags } from "@/import/importFlags";
import {
  finishImportPackFile,
  importPack,
  text,
  type ImportedParts,
  type ImportResult,
} from "@/import/importPack";
import { mergeArts } from "@/import/mergeArts";
import { migrateProjects } from "@/import/migrateProjects";
import { openFileOrFolder, type OpenSourceHost } from "@/import/openFileOrFolder";
import { unpackedArchiveBytes } from "@/import/nestedPacks";
import { copyIntoStaging, type CopyKind } from "@/import/stagingCopy";
import type { ImportModalType, ImportSource } from "@/import/types";
import type { NativeArchive } from "@/import/nativeArchive";
import { CreationType, ImportStatus } from "@/model/enums";
import { getPackTypeFromAnalysis } from "@/model/packType";
import type { Arts, InitialAnalyzeResult, PackAnalysis, Project } from "@/model/types";
import { storeLog } from "./peers";
import type { SliceCreator } from "./types";

export { ImportStatus } from "@/model/enums";

/** The parts whose progress an import shows. */
export interface ImportStatusRecord {
  skinPack: ImportStatus;
  addonPack: ImportStatus;
  texturePack: ImportStatus;
  worldPack: ImportStatus;
  dynamicWorldPack: ImportStatus;
  marketingArts: ImportStatus;
  storeArts: ImportStatus;
  /** The behaviour pack of a world, a dynamic world or an add-on. */
  worldBehaviorPack: ImportStatus;
  /** The resource pack of a world, a dynamic world or an add-on. */
  worldResourcePack: ImportStatus;
}

/** The state of one import, from the analysis to the loaded project. */
export interface ImportState {
  packAnalysis: PackAnalysis | null;
  initialAnalyzeResult: InitialAnalyzeResult | null;
  /** The chosen file or folder. */
  packFilePath: string | null;
  /** The user was told a project is open and may import over it. */
  acceptedImport: boolean;
  /** An import has run to its end. */
  fileLoaded: boolean;
  /** An import is running, or stopped at a failed part until the dialog closes. */
  importing: boolean;
  /** Which parts to import; the analysis sets them, the user switches `arts` only. */
  importFlags: ImportFlags;
  importStatus: ImportStatusRecord;
}

const NOT_ALLOWED = ImportStatus.NOT_ALLOWED_TO_IMPORT;

/** A fresh start state: nothing analysed, every flag off, every part not allowed. */
export function defaultImportState(): ImportState {
  return {
    packAnalysis: null,
    initialAnalyzeResult: null,
    packFilePath: null,
    acceptedImport: false,
    fileLoaded: false,
    importing: false,
    importFlags: {
      skinPack: false,
      addonPack: false,
      texturePack: false,
      worldPack: false,
      dynamicWorldPack: false,
      worldBehaviorPack: false,
      worldResourcePack: false,
      arts: false,
    },
    importStatus: {
      skinPack: NOT_ALLOWED,
      addonPack: NOT_ALLOWED,
      texturePack: NOT_ALLOWED,
      worldPack: NOT_ALLOWED,
      dynamicWorldPack: NOT_ALLOWED,
      marketingArts: NOT_ALLOWED,
      storeArts: NOT_ALLOWED,
      worldBehaviorPack: NOT_ALLOWED,
      worldResourcePack: NOT_ALLOWED,
    },
  };
}

function deepFreeze<T extends object>(value: T): Readonly<T> {
  for (const member of Object.values(value)) if (member && typeof member === "object") deepFreeze(member);
  return Object.freeze(value);
}

/** The start values of the import state; never handed out, the store takes copies. */
export const DEFAULT_IMPORT_STATE: Readonly<ImportState> = deepFreeze(defaultImportState());

export interface ImportSlice extends ImportReaderActions {
  importState: ImportState;
  /** The archive of the last analysed file, null for a folder; a reset keeps it. */
  importedZipFile: NativeArchive | null;
  setImportFlag(key: keyof ImportFlags, value: boolean): void;
  setImportFlags(flags: Partial<ImportFlags>): void;
  setImportStatus(key: keyof ImportStatusRecord, status: ImportStatus): void;
  setImportValue<K extends keyof ImportState>(key: K, value: ImportState[K]): void;
  resetImport(): void;
  getImportState(): ImportState;
  /**
   * Asks for an archive or folder and analyses it; true when something
   * importable was found. `onPicked` runs once the source is chosen, before its analysis.
   */
  openFileOrFolder(
    type: ImportModalType,
    folder: boolean,
    onPicked?: (path: string) => void,
  ): Promise<boolean>;
  analyzePackFile(source: ImportSource, type: ImportModalType): Promise<AnalysisRecords>;
  /** Reads the flagged parts, builds or merges the project, saves it and copies the source into `out/`. */
  importPack(
    type: ImportModalType,
    packAnalysis?: PackAnalysis | null,
    initialAnalyzeResult?: InitialAnalyzeResult | null,
  ): Promise<ImportResult>;
  finishImportPackFile(
    packAnalysis: PackAnalysis | null,
    parts: ImportedParts,
    initialAnalyzeResult: InitialAnalyzeResult | null,
    type: ImportModalType,
  ): Promise<Project | null>;
  /** Unpacks the imported archive into `out/`; true once done. */
  unzipProject(type: ImportModalType): Promise<boolean>;
  /** Copies the imported folder into `out/`; true once done. */
  cloneFolderProject(type: ImportModalType): Promise<boolean>;
  /** Loads the imported art and skins from `out/` into the project. */
  fixArts(): Promise<void>;
  /** The imported project, or the open project with the import merged in. */
  migrateProjects(imported: Project, type: ImportModalType): Promise<Project>;
  mergeArts(imported: Arts, merged: Project): Promise<Arts>;
  fixProjectTexts(project: Project): Project;
}

const COPY_LINES: Record<CopyKind, { start?: string; noProject: string; failed: string }> = {
  unzip: {
    noProject: "[unzipping] [unzipProject] → Project is null",
    failed: "[unzipping] [unzipProject] → Error while unzipping pack",
  },
  clone: {
    start: "[DEBUG] [clone] [cloneFolderProject] → Cloning Project",
    noProject: "[cloning] [cloneFolderProject] → Project is null",
    failed: "[cloning] [cloneFolderProject] → Error while cloning pack",
  },
};

/** The build log's line for a symbolic link found in an imported folder; the link's name follows. */
export const SYMLINK_LINE =
  "|CLONE| Symbolic link: copied only as a file inside the imported folder, otherwise left out: ";

export const createImportSlice: SliceCreator<ImportSlice> = (set, get) => {
  const log = storeLog(get);
  const changeState = (change: (state: ImportState) => Partial<ImportState>) =>
    set({ importState: { ...get().importState, ...change(get().importState) } });

  const storeAnalysis = (stored: StoredAnalysis): void => {
    const { packAnalysis, initialAnalyzeResult, packFilePath, importFlags, importedZipFile } = stored;
    changeState(() => ({ packAnalysis, initialAnalyzeResult, packFilePath, importFlags }));
    // The open project takes the analysis only when Import is pressed: a closed dialog changes nothing.
    set({ importedZipFile });
  };

  const host: OpenSourceHost = {
    readDirRecursive: async (folder) => {
      const entries = await readDirRecursive(folder);
      // The folder copy takes a link only as a file inside the imported folder;
      // every other link stays behind, and the build log says which were seen.
      for (const entry of entries) {
        if (entry.isSymlink) log.warn(`${SYMLINK_LINE}${entry.name}`);
      }
      return entries;
    },
    showErrorToast: (key, id) => void toast.error(text(get, key), { id }),
    storeAnalysis,
  };

  const copy = async (kind: CopyKind, type: ImportModalType): Promise<boolean> => {
    const lines = COPY_LINES[kind];
    if (lines.start) log.debug(lines.start);
    let project = get().project;
    if (!project) {
      log.error(lines.noProject);
      return false;
    }
    if (project.creationType === CreationType.IMPORT) {
      project = { ...project, packType: getPackTypeFromAnalysis(project.packAnalysis) };
      set({ project });
    }
    let copied = false;
    try {
      copied = await copyIntoStaging(project, type, kind, unpackedArchiveBytes(get().importedZipFile));
    } catch (error) {
      log.error(lines.failed, error);
      return false;
    }
    if (!copied) log.error(lines.failed);
    return copied;
  };

  return {
    ...createImportReaderActions(get),
    importState: defaultImportState(),
    importedZipFile: null,

    setImportFlag: (key, value) =>
      changeState((state) => ({ importFlags: { ...state.importFlags, [key]: value } })),
    setImportFlags: (flags) => changeState((state) => ({ importFlags: { ...state.importFlags, ...flags } })),
    setImportStatus: (key, status) =>
      changeState((state) => ({ importStatus: { ...state.importStatus, [key]: status } })),
    setImportValue: (key, value) => changeState(() => ({ [key]: value })),
    resetImport: () => {
      log.info("|IMPORT| [resetImport] → Resetting Import");
      set({ importState: defaultImportState() });
    },
    getImportState: () => get().importState,

    openFileOrFolder: (type, folder, onPicked) => openFileOrFolder(type, folder, host, onPicked),
    analyzePackFile: (source, type) => analyzePackFile(source, type, host),
    importPack: (type, packAnalysis, initialAnalyzeResult) =>
      importPack(get, type, packAnalysis, initialAnalyzeResult),
    finishImportPackFile: (packAnalysis, parts, initialAnalyzeResult, type) =>
      finishImportPackFile(get, set, packAnalysis, parts, initialAnalyzeResult, type),
    unzipProject: (type) => copy("unzip", type),
    cloneFolderProject: (type) => copy("clone", type),
    fixArts: createFixArts(get, set),
    migrateProjects: (imported, type) => migrateProjects(get, imported, type),
    mergeArts: (imported, merged) => mergeArts(get, imported, merged),
    fixProjectTexts,
  };
};
