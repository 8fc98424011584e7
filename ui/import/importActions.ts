// The import slice's actions that read one part of the analysed source.
import type { PackAnalysis } from "@/store/model/analysis";
import type { PackPart, SkinPack } from "@/store/model/types";
import {
  importBehaviorPack,
  importDynamicWorldPack,
  importResourcePack,
  importWorldPack,
} from "./packReaders";
import { readerFailure, type ReaderResult } from "./readerResult";
import { importSkinPack } from "./skinPackReader";
import type { ImportArchive } from "./source";

/** What the actions read of the central store. */
export interface ImportReaderState {
  /** The archive of the last analysed file; null for a folder. */
  importedZipFile: ImportArchive | null;
  addDebug(message: string, ...values: unknown[]): void;
  addInfo(message: string, ...values: unknown[]): void;
}

type Action<T> = (analysis: PackAnalysis | null | undefined) => Promise<ReaderResult<T>>;

export interface ImportReaderActions {
  importSkinPack: Action<SkinPack>;
  importWorldPack: Action<PackPart>;
  importDynamicWorldPack: Action<PackPart>;
  importBehaviorPack: Action<PackPart>;
  /** Also reads a texture pack. */
  importResourcePack: Action<PackPart>;
}

/** The archive to read, or the refusal of an analysis without a source. */
function archiveOf(state: ImportReaderState, analysis: PackAnalysis): ImportArchive | null | undefined {
  // A folder is read from disk, whatever archive an earlier analysis left behind.
  if (analysis.isFolder) return null;
  return state.importedZipFile ?? undefined;
}

export function createImportReaderActions(get: () => ImportReaderState): ImportReaderActions {
  const refusal = <T>(
    analysis: PackAnalysis | null | undefined,
    isPart: (analysis: PackAnalysis) => boolean,
    notPart: string,
  ): { analysis: PackAnalysis; archive: ImportArchive | null } | ReaderResult<T> => {
    if (!analysis) return readerFailure("No Pack Analysis found");
    if (!isPart(analysis)) return readerFailure(notPart);
    const archive = archiveOf(get(), analysis);
    if (archive === undefined) return readerFailure("No Zip File was imported");
    return { analysis, archive };
  };
  const contentPrefix = (analysis: PackAnalysis) => (analysis.hasContent ? analysis.pathToReplace : null);

  return {
    importSkinPack: async (given) => {
      get().addDebug("[import] [importSkinPack] → Importing Skin Pack | ", given?.skinPackPaths);
      const checked = refusal<SkinPack>(given, (a) => a.isSkinPack, "Not a Skin Pack");
      if ("error" in checked) return checked;
      const { analysis, archive } = checked;
      return importSkinPack(
        archive,
        analysis.skinPackPaths,
        analysis.pathToReplace,
        analysis.fileOrFolderPath,
      );
    },
    importWorldPack: async (given) => {
      get().addDebug("[import] [importWorldPack] → Importing World Pack | ", given?.worldPackFilePaths);
      const checked = refusal<PackPart>(given, (a) => a.isWorldPack, "Not a World Pack");
      if ("error" in checked) return checked;
      const { analysis, archive } = checked;
      return importWorldPack(
        archive,
        analysis.worldPackFilePaths,
        contentPrefix(analysis),
        analysis.fileOrFolderPath,
      );
    },
    importDynamicWorldPack: async (given) => {
      get().addDebug(
        "[import] [importDynamicWorldPack] → Importing Dynamic World Pack | ",
        given?.worldPackFilePaths,
      );
      const checked = refusal<PackPart>(given, (a) => a.isDynamicWorldPack, "Not a Dynamic World Pack");
      if ("error" in checked) return checked;
      const { analysis, archive } = checked;
      return importDynamicWorldPack(
        archive,
        analysis.worldPackFilePaths,
        contentPrefix(analysis),
        analysis.fileOrFolderPath,
      );
    },
    importBehaviorPack: async (given) => {
      get().addDebug("[import] [importBehaviorPack] → Importing Behavior Pack | ", given?.behaviorPack);
      const checked = refusal<PackPart>(given, (a) => a.hasBehaviorPack, "No Behavior Pack found");
      if ("error" in checked) return checked;
      const { analysis, archive } = checked;
      return importBehaviorPack(
        archive,
        analysis.behaviorPack,
        contentPrefix(analysis),
        analysis.fileOrFolderPath,
      );
    },
    importResourcePack: async (given) => {
      get().addInfo("|IMPORT| Importing Resource Pack 1");
      get().addDebug("[import] [importResourcePack] → Importing Resource Pack | ", given?.resourcePack);
      const checked = refusal<PackPart>(given, (a) => a.hasResourcePack, "No Resource Pack found");
      if ("error" in checked) return checked;
      const { analysis, archive } = checked;
      return importResourcePack(
        archive,
        analysis.resourcePack,
        contentPrefix(analysis),
        analysis.fileOrFolderPath,
      );
    },
  };
}
