import { LogManager } from "@/lib/log/LogManager";
import { ZipArchive } from "@/lib/zip";
import { createPackAnalysis, type InitialAnalyzeResult, type PackAnalysis } from "@/store/model/analysis";
import { analyzeEntryNames } from "./analyzeEntryNames";
import { buildPackAnalysis } from "./buildPackAnalysis";
import { importFlagsFromAnalysis, type ImportFlags } from "./importFlags";
import { filePackName, folderPackName, isIgnoredEntry } from "./names";
import { unpackNestedPacks } from "./nestedPacks";
import type { ImportModalType, ImportSource, SourceArchive } from "./types";

/** Both records of an analysis. */
export interface AnalysisRecords {
  packAnalysis: PackAnalysis;
  initialAnalyzeResult: InitialAnalyzeResult;
}

/** Everything an analysis leaves behind for the import that follows. */
export interface StoredAnalysis extends AnalysisRecords {
  /** The chosen file or folder. */
  packFilePath: string;
  importFlags: ImportFlags;
  /** The opened archive, kept for the part readers; null for a folder. */
  importedZipFile: ZipArchive | null;
}

/**
 * Where the analysis is kept. The import slice writes the records, the source
 * path and the flags into its import state, keeps the archive, and replaces
 * the records of the open project, if any.
 */
export interface AnalysisStore {
  storeAnalysis(stored: StoredAnalysis): void;
}

interface EntryList {
  names: string[];
  archive: SourceArchive;
  basePath: string;
  defaultPackName: string;
}

function listEntries(source: ImportSource): EntryList {
  if (source.isFolder) {
    const defaultPackName = folderPackName(source.folderPath);
    void LogManager.info("|IMPORT| FOUND FOLDER DEFAULT PACK NAME", defaultPackName);
    return {
      names: source.folder
        .filter((entry) => entry.isFile && !isIgnoredEntry(entry.name))
        .map((entry) => entry.name),
      archive: null,
      basePath: source.folderPath,
      defaultPackName,
    };
  }
  // Throws for anything that is no ZIP archive (a RAR among them) before anything is stored.
  const archive = unpackNestedPacks(ZipArchive.open(source.file.bytes), source.file.name);
  const defaultPackName = filePackName(source.file.name);
  void LogManager.info("|IMPORT| FOUND ZIP FILE DEFAULT PACK NAME", defaultPackName);
  return {
    names: archive.names.filter((name) => !isIgnoredEntry(name)),
    archive,
    basePath: source.filePath,
    defaultPackName,
  };
}

/** Analyses a chosen source from its names and manifests, stores the result and returns both records. */
export async function analyzePackFile(
  source: ImportSource,
  type: ImportModalType,
  store: AnalysisStore,
): Promise<AnalysisRecords> {
  const { names: listed, archive, basePath, defaultPackName } = listEntries(source);
  // Several rules let a later name replace an earlier one's finding; a fixed
  // order makes the result depend on the content alone.
  const names = [...listed].sort();
  const initialAnalyzeResult = await analyzeEntryNames(names, archive, basePath);
  const started = createPackAnalysis(initialAnalyzeResult, {
    fileOrFolderPath: basePath,
    isFolder: source.isFolder,
    defaultPackName,
  });
  const packAnalysis = await buildPackAnalysis(started, names, initialAnalyzeResult, archive);

  if (packAnalysis.isDynamicWorldPack && packAnalysis.isWorldPack) packAnalysis.isWorldPack = false;
  packAnalysis.hasContent = initialAnalyzeResult.hasContent;

  store.storeAnalysis({
    packAnalysis,
    initialAnalyzeResult,
    packFilePath: basePath,
    importFlags: importFlagsFromAnalysis(packAnalysis, type),
    importedZipFile: archive,
  });
  void LogManager.info("|IMPORT| Initial analyze result", initialAnalyzeResult);
  void LogManager.info("|IMPORT| Resulted analyze result", packAnalysis);
  return { packAnalysis, initialAnalyzeResult };
}
