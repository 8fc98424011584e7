// Readers of the behaviour pack, resource pack, world and dynamic world of an
// analysed archive or folder.
import { LogManager } from "@/lib/log/LogManager";
import { ImportType } from "@/store/enums";
import type { AnalysisPackPaths, PackAnalysis } from "@/store/model/analysis";
import type { Manifest, PackPart } from "@/store/model/types";
import { getDefaultLangIndex } from "./helpers";
import { readTextFiles } from "./langTexts";
import {
  completeManifest,
  fallbackManifest,
  manifestUuids,
  type ManifestPart,
  type ManifestUuids,
} from "./manifests";
import { getPackFile, PART_EXCLUSIONS } from "./packFile";
import { failureMessage, readerFailure, readerSuccess, type ReaderResult } from "./readerResult";
import { readEntryText, sourcePath, type ImportArchive, type ImportSource } from "./source";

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
  source: ImportSource,
  path: string,
  uuids: ManifestUuids,
): Promise<Manifest> {
  try {
    const text = await readEntryText(source, path);
    if (text === null) throw new Error(spec.missingManifest(sourcePath(source, path)));
    return completeManifest(text, uuids);
  } catch (error) {
    void LogManager.error(spec.manifestLine, error);
    return fallbackManifest(spec.part, uuids);
  }
}

interface PartCommon {
  manifest: Manifest;
  texts: PackPart["texts"];
  file: File | null;
  importType: ImportType;
  defaultLangIndex: number;
}

async function readPart(
  spec: PartSpec,
  source: ImportSource,
  paths: { manifest: string; textFiles: string[]; path: string },
  onTexts: { before?: () => void; folderFile?: (path: string) => void },
): Promise<PartCommon> {
  const uuids = await manifestUuids();
  const manifest = await readManifest(spec, source, paths.manifest, uuids);
  onTexts.before?.();
  const texts = await readTextFiles(source, paths.textFiles ?? [], "pack", onTexts.folderFile);
  const file = source.archive
    ? await getPackFile(source.archive, paths.path, PART_EXCLUSIONS[spec.part])
    : null;
  return {
    manifest,
    texts,
    file,
    importType: source.archive ? ImportType.FILE : ImportType.FOLDER,
    defaultLangIndex: getDefaultLangIndex(texts),
  };
}

async function guarded<T>(spec: PartSpec, read: () => Promise<T>): Promise<ReaderResult<T>> {
  try {
    return readerSuccess(await read());
  } catch (error) {
    void LogManager.error(spec.failureLine, error);
    return readerFailure(failureMessage(error));
  }
}

const sourceOf = (archive: ImportArchive | null, basePath: string, prefix: string | null): ImportSource => ({
  archive,
  basePath,
  prefix,
});

const logFolderText = (path: string) => void LogManager.info("|IMPORT| Reading text file", path);

export function importBehaviorPack(
  archive: ImportArchive | null,
  paths: AnalysisPackPaths,
  prefix: string | null,
  basePath: string,
): Promise<ReaderResult<PackPart>> {
  const spec = SPECS.behavior;
  return guarded(spec, async () => {
    const part = await readPart(spec, sourceOf(archive, basePath, prefix), paths, {
      folderFile: logFolderText,
    });
    return {
      manifest: part.manifest,
      texts: part.texts,
      file: part.file,
      filePath: paths.path,
      importType: part.importType,
      defaultLangIndex: part.defaultLangIndex,
      folderName: paths.folderName,
    };
  });
}

/** Also reads a texture pack. */
export function importResourcePack(
  archive: ImportArchive | null,
  paths: AnalysisPackPaths,
  prefix: string | null,
  basePath: string,
): Promise<ReaderResult<PackPart>> {
  const spec = SPECS.resource;
  return guarded(spec, async () => {
    const part = await readPart(spec, sourceOf(archive, basePath, prefix), paths, {
      folderFile: logFolderText,
    });
    return {
      manifest: { ...part.manifest, format_version: 2 },
      texts: part.texts,
      file: part.file,
      filePath: paths.path,
      packName: paths.folderName || "DefaultTexturePack",
      importType: part.importType,
      defaultLangIndex: part.defaultLangIndex,
      folderName: paths.folderName,
    };
  });
}

function worldReader(kind: "world" | "dynamicWorld") {
  return (
    archive: ImportArchive | null,
    paths: WorldPackPaths,
    prefix: string | null,
    basePath: string,
  ): Promise<ReaderResult<PackPart>> => {
    const spec = SPECS[kind];
    return guarded(spec, async () => {
      if (kind === "world" && !archive) {
        void LogManager.info("Reading world manifest file ", paths.manifest, basePath, prefix);
      }
      const before = kind === "world" ? () => void LogManager.info("Reading World text files...") : undefined;
      const part = await readPart(spec, sourceOf(archive, basePath, prefix), paths, { before });
      return kind === "world"
        ? {
            manifest: part.manifest,
            texts: part.texts,
            file: part.file,
            importType: part.importType,
            filePath: paths.path,
            defaultLangIndex: part.defaultLangIndex,
          }
        : {
            manifest: part.manifest,
            texts: part.texts,
            file: part.file,
            filePath: paths.path,
            importType: part.importType,
            defaultLangIndex: part.defaultLangIndex,
          };
    });
  };
}

export const importWorldPack = worldReader("world");
export const importDynamicWorldPack = worldReader("dynamicWorld");
