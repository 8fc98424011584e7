import { toast } from "sonner";
import { analyzePackFile, type StoredAnalysis } from "@/import/analysis/analyzePackFile";
import { readDirRecursive } from "@/import/helpers";
import { openFileOrFolder, type OpenSourceHost } from "@/import/analysis/openFileOrFolder";
import type { ImportHost } from "@/import/run/host";
import type { ImportInput } from "@/import/run/importRun";
import { PROJECT_FOUND_TOAST_ID } from "@/import/run/messages";
import { runImport, type ImportOutcome } from "@/import/run/runImport";
import type { ImportModalType } from "@/import/types";
import { storeLog } from "@/lib/log/storeLog";
import { ports } from "@/lib/ports";
import { ZipBombError } from "@/lib/zipError";
import { ImportStatus } from "@/model/enums";
import type { Project } from "@/model/types";
import type { AppState, SliceCreator } from "./state/appState";
import type { ImportDialogStep, ImportSlice, ImportState } from "./state/importState";

export type { ImportDialogStep, ImportResult, ImportSlice, ImportState } from "./state/importState";

export { ImportStatus } from "@/model/enums";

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
    folderNames: [],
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

/** The build log's line for a symbolic link found in an imported folder; the link's name follows. */
export const SYMLINK_LINE =
  "|CLONE| Symbolic link: copied only as a file inside the imported folder, otherwise left out: ";

type Set = Parameters<SliceCreator<ImportSlice>>[0];
type Get = () => AppState;

/** A project the run reports is recorded only while it is still the open one. */
function stillOpen(state: AppState, project: Project): boolean {
  return state.project?.uuid === project.uuid;
}

/** The store as a run's host: the shell, the build log, the texts, the toasts, and itself to record into. */
function storeHost(set: Set, get: Get): ImportHost {
  return {
    shell: ports.shell(),
    log: storeLog(get),
    t: (key, values) => get().t(key, values),
    toasts: {
      loading: (message, id) => void toast.loading(message, { id, dismissible: true }),
      success: (message) => void toast.success(message),
      dismiss: (id) => void toast.dismiss(id),
    },
    report: ({ statuses }) => {
      if (statuses) set((state) => ({ importState: { ...state.importState, importStatus: statuses } }));
    },
    deleteArt: (slot) => get().deleteArt(slot),
    importImageFile: (path) => get().importImageFile(path),
    install: (project) => set({ project }),
    saveProject: async (project) => {
      if (!stillOpen(get(), project)) return null;
      set({ project });
      return (await get().saveProject()) ? get().project : null;
    },
    saveSession: async () => void (await get().saveSession()),
    showStepsFor: (type) => ports.steps().showStepsFor(type),
  };
}

function inputOf(state: AppState, type: ImportModalType): ImportInput {
  const { importState } = state;
  return {
    type,
    packAnalysis: importState.packAnalysis,
    initialAnalyzeResult: importState.initialAnalyzeResult,
    flags: importState.importFlags,
    statuses: importState.importStatus,
    project: state.project,
    archive: state.importedZipFile,
    defaultPartnerArt: state.defaultPartnerArt,
    folderNames: state.importState.folderNames,
  };
}

/** What the store keeps of a run: the statuses, how far it got, and its project while still open. */
function recorded(state: AppState, outcome: ImportOutcome): Partial<AppState> {
  const finished = outcome.reached === "finished";
  const importState: ImportState = {
    ...state.importState,
    importStatus: outcome.statuses,
    // A part that could not be read keeps the dialog on its statuses until it is closed.
    importing: outcome.reached === "stopped",
    fileLoaded: state.importState.fileLoaded || finished,
  };
  const { project, skin } = outcome;
  const kept = project && stillOpen(state, project) ? { project, ...(skin ? { skin } : {}) } : {};
  return { importState, ...kept, ...(finished ? { importedOrEditedProject: true } : {}) };
}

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
      const folderNames = entries.map((entry) => (entry.isDirectory ? `${entry.name}/` : entry.name));
      changeState(() => ({ folderNames }));
      return entries;
    },
    showErrorToast: (key, id) => void toast.error(get().t(key), { id }),
    storeAnalysis,
  };

  const startImport = async (type: ImportModalType): Promise<ImportDialogStep> => {
    let error: string | null;
    try {
      error = (await get().importPack(type)).error?.userMessage ?? null;
    } catch (thrown) {
      log.error("[importing] [startImport] → Import failed | ", thrown);
      changeState(() => ({ importing: false }));
      error = thrown instanceof Error ? thrown.message : String(thrown);
    }
    if (error !== null) return { next: "failed", message: error };
    get().resetImport();
    return { next: "imported" };
  };

  return {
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

    importPack: async (type) => {
      changeState(() => ({ importing: true }));
      const outcome = await runImport(inputOf(get(), type), storeHost(set, get));
      set((state) => recorded(state, outcome));
      const { packAnalysis, initialAnalyzeResult, error } = outcome;
      return { packAnalysis, initialAnalyzeResult, error };
    },

    openSource: async (type, folder, onPicked) => {
      const { importState, project } = get();
      if (importState.packFilePath !== null) {
        // The open project would be replaced: warn first, import on the next press.
        if (project && !importState.acceptedImport) {
          changeState(() => ({ acceptedImport: true }));
          return { next: "warned" };
        }
        toast.dismiss(PROJECT_FOUND_TOAST_ID);
        return startImport(type);
      }
      let importable: boolean;
      try {
        importable = await get().openFileOrFolder(type, folder, onPicked);
      } catch (error) {
        // An unreadable source or a file that is no archive leaves the dialog as it was.
        log.error("[importing] [openSource] → Couldn't open the source | ", error);
        return { next: "unreadable", zipBomb: error instanceof ZipBombError };
      }
      toast.dismiss(PROJECT_FOUND_TOAST_ID);
      if (importable && get().autoImportFile) return startImport(type);
      return { next: "stay" };
    },
    startImport,
    discardImport: async () => {
      await get().createProject(null);
      get().resetImport();
      toast.dismiss();
    },
  };
};
