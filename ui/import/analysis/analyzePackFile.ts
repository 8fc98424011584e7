import { LogManager } from "@/lib/log/LogManager";
import { sortInSlices, taskSlicer } from "@/lib/taskSlices";
import { createPackAnalysis, type InitialAnalyzeResult, type PackAnalysis } from "@/model/analysis";
import { analyzeEntryNames } from "./analyzeEntryNames";
import { buildPackAnalysis } from "./buildPackAnalysis";
import { importFlagsFromAnalysis, type ImportFlags } from "../importFlags";
import { filePackName, folderPackName, isIgnoredEntry } from "./names";
import type { NativeArchive } from "../nativeArchive";
import type { ImportModalType, ImportSource, SourceArchive } from "../types";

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
  importedZipFile: NativeArchive | null;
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

/** The names the analysis reads, less the junk; tens of thousands of them, so the window draws meanwhile. */
async function keptNames<Entry>(entries: readonly Entry[], name: (entry: Entry) => string | null) {
  const slice = taskSlicer();
  const kept: string[] = [];
  for (const entry of entries) {
    // Awaited only when due: a turn of the microtask queue per name costs as much as the test.
    const pause = slice();
    if (pause) await pause;
    const named = name(entry);
    if (named !== null && !isIgnoredEntry(named)) kept.push(named);
  }
  return kept;
}

async function listEntries(source: ImportSource): Promise<EntryList> {
  if (source.isFolder) {
    const defaultPackName = folderPackName(source.folderPath);
    void LogManager.info("|IMPORT| FOUND FOLDER DEFAULT PACK NAME", defaultPackName);
    return {
      names: await keptNames(source.folder, (entry) => (entry.isFile ? entry.name : null)),
      archive: null,
      basePath: source.folderPath,
      defaultPackName,
    };
  }
  const { archive } = source;
  const defaultPackName = filePackName(source.filePath.slice(source.filePath.lastIndexOf("/") + 1));
  void LogManager.info("|IMPORT| FOUND ZIP FILE DEFAULT PACK NAME", defaultPackName);
  return {
    names: await keptNames(archive.names, (name) => name),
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
  const { names: listed, archive, basePath, defaultPackName } = await listEntries(source);
  // Several rules let a later name replace an earlier one's finding; a fixed
  // order makes the result depend on the content alone.
  const names = await sortInSlices(listed);
  // Every manifest in one native call: the analysis reads each of them.
  await archive?.preload(names.filter((name) => name.endsWith("manifest.json")));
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
