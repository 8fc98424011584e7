// The import slice's actions that read one part of the analysed source.
import type { NativeArchive } from "./nativeArchive";
import type { PackAnalysis } from "@/model/analysis";
import type { PackPart, SkinPack } from "@/model/types";
import {
  importBehaviorPack,
  importDynamicWorldPack,
  importResourcePack,
  importWorldPack,
} from "./packReaders";
import { readerFailure, type ReaderResult } from "./readerResult";
import { importSkinPack } from "./skinPackReader";

/** What the actions read of the central store. */
export interface ImportReaderState {
  /** The archive of the last analysed file; null for a folder. */
  importedZipFile: NativeArchive | null;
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
function sourceArchive(state: ImportReaderState, analysis: PackAnalysis): NativeArchive | null | undefined {
  // A folder is read from disk, whatever archive an earlier analysis left behind.
  if (analysis.isFolder) return null;
  return state.importedZipFile ?? undefined;
}

interface ActionSpec<T, P> {
  name: keyof ImportReaderActions;
  /** Logged as "[DEBUG] [import] [<name>] → Importing <label> | " with the part's paths. */
  label: string;
  isPart: (analysis: PackAnalysis) => boolean;
  notPart: string;
  paths: (analysis: PackAnalysis) => P;
  /** The prefix the reader puts back in front of the analysis's paths. */
  prefix: (analysis: PackAnalysis) => string | null;
  read: (
    archive: NativeArchive | null,
    paths: P,
    prefix: string | null,
    basePath: string,
  ) => Promise<ReaderResult<T>>;
}

const contentPrefix = (analysis: PackAnalysis) => (analysis.hasContent ? analysis.pathToReplace : null);

export function createImportReaderActions(get: () => ImportReaderState): ImportReaderActions {
  const action =
    <T, P>(spec: ActionSpec<T, P>): Action<T> =>
    async (analysis) => {
      get().addDebug(
        `[DEBUG] [import] [${spec.name}] → Importing ${spec.label} | `,
        analysis ? spec.paths(analysis) : undefined,
      );
      if (!analysis) return readerFailure("No Pack Analysis found");
      if (!spec.isPart(analysis)) return readerFailure(spec.notPart);
      const archive = sourceArchive(get(), analysis);
      if (archive === undefined) return readerFailure("No Zip File was imported");
      return spec.read(archive, spec.paths(analysis), spec.prefix(analysis), analysis.fileOrFolderPath);
    };

  const importResource = action({
    name: "importResourcePack",
    label: "Resource Pack",
    isPart: (a) => a.hasResourcePack,
    notPart: "No Resource Pack found",
    paths: (a) => a.resourcePack,
    prefix: contentPrefix,
    read: importResourcePack,
  });

  return {
    importSkinPack: action({
      name: "importSkinPack",
      label: "Skin Pack",
      isPart: (a) => a.isSkinPack,
      notPart: "Not a Skin Pack",
      paths: (a) => a.skinPackPaths,
      prefix: (a) => a.pathToReplace,
      read: importSkinPack,
    }),
    importWorldPack: action({
      name: "importWorldPack",
      label: "World Pack",
      isPart: (a) => a.isWorldPack,
      notPart: "Not a World Pack",
      paths: (a) => a.worldPackFilePaths,
      prefix: contentPrefix,
      read: importWorldPack,
    }),
    importDynamicWorldPack: action({
      name: "importDynamicWorldPack",
      label: "Dynamic World Pack",
      isPart: (a) => a.isDynamicWorldPack,
      notPart: "Not a Dynamic World Pack",
      paths: (a) => a.worldPackFilePaths,
      prefix: contentPrefix,
      read: importDynamicWorldPack,
    }),
    importBehaviorPack: action({
      name: "importBehaviorPack",
      label: "Behavior Pack",
      isPart: (a) => a.hasBehaviorPack,
      notPart: "No Behavior Pack found",
      paths: (a) => a.behaviorPack,
      prefix: contentPrefix,
      read: importBehaviorPack,
    }),
    importResourcePack: (analysis) => {
      get().addInfo("|IMPORT| Importing Resource Pack 1");
      return importResource(analysis);
    },
  };
}
