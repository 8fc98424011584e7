import type { AnalysisRecords } from "@/import/analysis/analyzePackFile";
import type { ImportFlags } from "@/import/importFlags";
import type { NativeArchive } from "@/import/nativeArchive";
import type { ImportModalType, ImportSource, ImportStatusRecord } from "@/import/types";
import type { RunError } from "@/lib/error/RunError";
import type { ImportStatus } from "@/model/enums";
import type { InitialAnalyzeResult, PackAnalysis } from "@/model/types";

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
  /** The names of the folder source's listing, a folder's with "/"; empty for an archive. */
  folderNames: readonly string[];
  /** Which parts to import; the analysis sets them, the user switches `arts` only. */
  importFlags: ImportFlags;
  importStatus: ImportStatusRecord;
}

/** What `importPack` answers. */
export interface ImportResult {
  packAnalysis: PackAnalysis | null;
  initialAnalyzeResult: InitialAnalyzeResult | null;
  /** Null on success; else what stopped the import, `userMessage` in the user's language. */
  error: RunError | null;
}

/**
 * What the import dialog does after one of its intents: stay as it is; close
 * and warn that the open project would be replaced; close after an import;
 * show why the import failed; or show why the source could not be opened.
 */
export type ImportDialogStep =
  | { next: "stay" }
  | { next: "warned" }
  | { next: "imported" }
  | { next: "failed"; message: string }
  | { next: "unreadable"; zipBomb: boolean };

export interface ImportSlice {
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
  /** Runs the import of the analysed source and records its outcome. Never throws. */
  importPack(type: ImportModalType): Promise<ImportResult>;
  /**
   * The dialog's open buttons: with no source chosen yet, asks for one and
   * analyses it (importing at once with automatic import on); with one
   * chosen, imports it, after a first press that warns when a project is open.
   */
  openSource(
    type: ImportModalType,
    folder: boolean,
    onPicked?: (path: string) => void,
  ): Promise<ImportDialogStep>;
  /** The dialog's import button: imports, and resets the import state once it succeeded. */
  startImport(type: ImportModalType): Promise<ImportDialogStep>;
  /** The dialog's reset: discards the open project and the choice, and dismisses every toast. */
  discardImport(): Promise<void>;
}
