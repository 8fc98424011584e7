// Readers of the behaviour pack, resource pack, world and dynamic world of an
// analysed archive or folder.
import { LogManager } from "@/lib/log/LogManager";
import { ImportType } from "@/model/enums";
import type { AnalysisPackPaths, PackAnalysis } from "@/model/analysis";
import type { ArchivePart, Manifest, PackPart } from "@/model/types";
import { getDefaultLangIndex } from "../helpers";
import { readTextFiles } from "./langTexts";
import {
  completeManifest,
  fallbackManifest,
  manifestUuids,
  type ManifestPart,
  type ManifestUuids,
} from "./manifests";
import { getPackFile, PART_EXCLUSIONS } from "./packFile";
import { failureMessage, readerFailure } from "../readerFailure";
import { readEntryText, sourcePath, type PartSource } from "./source";
import type { SourceArchive } from "../types";

export type WorldPackPaths = PackAnalysis["worldPackFilePaths"];

interface PartSpec {
  part: ManifestPart;
  /** Logged when the manifest cannot be read and the fallback stands in. */
  manifestLine: string;
  /** Logged when the reader fails. */
  failureLine: string;
  /** The message of a manifest missing from the archive. */
  missingManifest: (path: string) => string;
}

const SPECS: Record<ManifestPart, PartSpec> = {
  behavior: {
    part: "behavior",
    manifestLine: "[importing] [extractBehaviorManifest] → Error importing behavior pack manifest",
    failureLine: "[ERROR] [importer] [importBehaviorPack] → Error importing behavior pack",
    missingManifest: (path) => `Manifest file not found: ${path}`,
  },
  resource: {
    part: "resource",
    manifestLine: "[importing] [extractResourceManifest] → Error importing resource pack manifest",
    failureLine: "[ERROR] [importer] [importResourcePack] → Error importing resource pack",
    missingManifest: () => "Manifest file not found",
  },
  world: {
    part: "world",
    manifestLine: "[importing] [extrackManifest] → Error importing world pack manifest",
    failureLine: "[ERROR] [importer] [importWorldPack] → Error importing world pack",
    missingManifest: (path) => `Manifest file not found: ${path}`,
  },
  dynamicWorld: {
    part: "dynamicWorld",
    manifestLine: "[importing] [extractManifest] → Error importing world pack",
    failureLine: "[importing] [importDynamicWorldPack] → Error importing dynamic world pack",
    missingManifest: (path) => `Manifest file not found: ${path}`,
  },
};

/** The part's manifest, completed, or the part's fallback when it cannot be read. */
async function readManifest(
  spec: PartSpec,
  source: PartSource,
  path: string,
  uuids: ManifestUuids,
): Promise<Manifest> {
  let text: string | null;
  try {
    text = await readEntryText(source, path);
  } catch (error) {
    void LogManager.error(spec.manifestLine, error);
    return fallbackManifest(spec.part, uuids);
  }
  if (text === null) {
    // A part without a manifest of its own (a plain world export) gets the default one, as designed.
    void LogManager.info(`${spec.missingManifest(sourcePath(source, path))}; the default manifest stands in`);
    return fallbackManifest(spec.part, uuids);
  }
  try {
    return completeManifest(text, uuids);
  } catch (error) {
    // A manifest that is there but cannot be read is refused: a default would hide the creator's own.
    void LogManager.error(spec.manifestLine, error);
    throw new Error(`${sourcePath(source, path)}: ${failureMessage(error)}`, { cause: error });
  }
}

interface PartCommon {
  manifest: Manifest;
  texts: PackPart["texts"];
  file: ArchivePart | null;
  importType: ImportType;
  defaultLangIndex: number;
}

/** What every part reader reads of the analysis's paths. */
interface PartPaths {
  manifest: string;
  textFiles: string[];
  path: string;
}

async function readPart(
  spec: PartSpec,
  source: PartSource,
  paths: PartPaths,
  hooks: ReaderHooks,
): Promise<PartCommon> {
  const uuids = await manifestUuids();
  const manifest = await readManifest(spec, source, paths.manifest, uuids);
  hooks.beforeTexts?.(paths, source);
  const texts = await readTextFiles(source, paths.textFiles ?? [], "pack", hooks.folderFile, paths.manifest);
  const file = source.archive ? getPackFile(source.archive, paths.path, PART_EXCLUSIONS[spec.part]) : null;
  return {
    manifest,
    texts,
    file,
    importType: source.archive ? ImportType.FILE : ImportType.FOLDER,
    defaultLangIndex: getDefaultLangIndex(texts),
  };
}

/** The part read, or a `RunError` with the failure's message once the failure is logged. */
async function guarded<T>(spec: PartSpec, read: () => Promise<T>): Promise<T> {
  try {
    return await read();
  } catch (error) {
    void LogManager.error(spec.failureLine, error);
    throw readerFailure(error);
  }
}

interface ReaderHooks {
  /** Runs before the texts are read. */
  beforeTexts?: (paths: PartPaths, source: PartSource) => void;
  /** Completes the part once it is read. */
  afterRead?: (part: PartCommon, paths: PartPaths, source: PartSource) => Promise<void>;
  /** Runs for each text file read from a folder. */
  folderFile?: (path: string) => void;
}

type PartReader<P extends PartPaths> = (
  archive: SourceArchive,
  paths: P,
  prefix: string | null,
  basePath: string,
) => Promise<PackPart>;

function partReader<P extends PartPaths>(
  spec: PartSpec,
  build: (part: PartCommon, paths: P) => PackPart,
  hooks: ReaderHooks = {},
): PartReader<P> {
  return (archive, paths, prefix, basePath) =>
    guarded(spec, async () => {
      const source: PartSource = { archive, basePath, prefix };
      const part = await readPart(spec, source, paths, hooks);
      await hooks.afterRead?.(part, paths, source);
      return build(part, paths);
    });
}

const logFolderText = (path: string) => void LogManager.info("|IMPORT| Reading text file", path);

export const importBehaviorPack: PartReader<AnalysisPackPaths> = partReader(
  SPECS.behavior,
  (part, paths) => ({
    manifest: part.manifest,
    texts: part.texts,
    file: part.file,
    filePath: paths.path,
    importType: part.importType,
    defaultLangIndex: part.defaultLangIndex,
    folderName: paths.folderName,
  }),
  { folderFile: logFolderText },
);

/** Also reads a texture pack. */
export const importResourcePack: PartReader<AnalysisPackPaths> = partReader(
  SPECS.resource,
  (part, paths) => ({
    manifest: { ...part.manifest, format_version: 2 },
    texts: part.texts,
    file: part.file,
    filePath: paths.path,
    packName: paths.folderName || "DefaultTexturePack",
    importType: part.importType,
    defaultLangIndex: part.defaultLangIndex,
    folderName: paths.folderName,
  }),
  { folderFile: logFolderText },
);

const LEVEL_NAME_FILE = "levelname.txt";

/**
 * The world's level name is the name the creator gave it: a text without a
 * name takes it, and a world without texts gets an English one with it.
 */
async function takeLevelName(part: PartCommon, paths: PartPaths, source: PartSource): Promise<void> {
  let levelName = "";
  try {
    levelName = ((await readEntryText(source, `${paths.path ?? ""}${LEVEL_NAME_FILE}`)) ?? "").trim();
  } catch {
    // A world without a readable level name keeps the names its texts have.
  }
  if (levelName === "") return;
  if (part.texts.length === 0) {
    part.texts.push({
      packTextLanguage: "en_US.lang",
      packName: levelName,
      packDescription: "",
      translations: [],
    });
    part.defaultLangIndex = 0;
    return;
  }
  for (const text of part.texts) if (text.packName.trim() === "") text.packName = levelName;
}

export const importWorldPack: PartReader<WorldPackPaths> = partReader(
  SPECS.world,
  (part, paths) => ({
    manifest: part.manifest,
    texts: part.texts,
    file: part.file,
    importType: part.importType,
    filePath: paths.path,
    defaultLangIndex: part.defaultLangIndex,
  }),
  {
    beforeTexts: (paths, source) => {
      if (!source.archive) {
        void LogManager.info("Reading world manifest file ", paths.manifest, source.basePath, source.prefix);
      }
      void LogManager.info("Reading World text files...");
    },
    afterRead: takeLevelName,
  },
);

export const importDynamicWorldPack: PartReader<WorldPackPaths> = partReader(
  SPECS.dynamicWorld,
  (part, paths) => ({
    manifest: part.manifest,
    texts: part.texts,
    file: part.file,
    filePath: paths.path,
    importType: part.importType,
    defaultLangIndex: part.defaultLangIndex,
  }),
  { afterRead: takeLevelName },
);
