// The readings of one part of the analysed source, as the import run calls them.
import { RunError } from "@/lib/error/RunError";
import type { StoreLog } from "@/lib/log/storeLog";
import type { NativeArchive } from "../nativeArchive";
import { isGameFormSkinPack, type PackAnalysis } from "@/model/analysis";
import type { PackPart, SkinPack } from "@/model/types";
import {
  importBehaviorPack,
  importDynamicWorldPack,
  importResourcePack,
  importWorldPack,
} from "./packReaders";
import { importSkinPack } from "./skinPackReader";

/** What the readings read from: the archive of the analysed file (null for a folder) and the build log. */
export interface ReadingSource {
  archive: NativeArchive | null;
  log: Pick<StoreLog, "debug" | "info">;
}

/** The part, or a `RunError` carrying why it could not be read. */
type Action<T> = (analysis: PackAnalysis | null | undefined) => Promise<T>;

export interface PartReadings {
  importSkinPack: Action<SkinPack>;
  importWorldPack: Action<PackPart>;
  importDynamicWorldPack: Action<PackPart>;
  importBehaviorPack: Action<PackPart>;
  /** Also reads a texture pack. */
  importResourcePack: Action<PackPart>;
}

/** The archive to read, or the refusal of an analysis without a source. */
function sourceArchive(source: ReadingSource, analysis: PackAnalysis): NativeArchive | null | undefined {
  // A folder is read from disk, whatever archive an earlier analysis left behind.
  if (analysis.isFolder) return null;
  return source.archive ?? undefined;
}

interface ActionSpec<T, P> {
  name: keyof PartReadings;
  /** Logged as "[DEBUG] [import] [<name>] → Importing <label> | " with the part's paths. */
  label: string;
  isPart: (analysis: PackAnalysis) => boolean;
  notPart: string;
  paths: (analysis: PackAnalysis) => P;
  /** The prefix the reader puts back in front of the analysis's paths. */
  prefix: (analysis: PackAnalysis) => string | null;
  read: (archive: NativeArchive | null, paths: P, prefix: string | null, basePath: string) => Promise<T>;
}

const contentPrefix = (analysis: PackAnalysis) => (analysis.hasContent ? analysis.pathToReplace : null);

export function partReadings(source: ReadingSource): PartReadings {
  const action =
    <T, P>(spec: ActionSpec<T, P>): Action<T> =>
    async (analysis) => {
      source.log.debug(
        `[DEBUG] [import] [${spec.name}] → Importing ${spec.label} | `,
        analysis ? spec.paths(analysis) : undefined,
      );
      if (!analysis) throw new RunError("No Pack Analysis found");
      if (!spec.isPart(analysis)) throw new RunError(spec.notPart);
      const archive = sourceArchive(source, analysis);
      if (archive === undefined) throw new RunError("No Zip File was imported");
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
      // The prefix the packs beside a game-form skin pack set is none of its own.
      prefix: (a) => (isGameFormSkinPack(a) ? null : a.pathToReplace),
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
      source.log.info("|IMPORT| Importing Resource Pack 1");
      return importResource(analysis);
    },
  };
}
