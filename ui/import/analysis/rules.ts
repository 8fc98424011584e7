import type { ArtReference, IconReference, InitialAnalyzeResult, PackAnalysis } from "@/model/analysis";
import { endsWithSegment, folderOf, isLevelFile, lastSegment } from "./names";
import type { SourceArchive } from "../types";

/** One entry name as the second pass's rules see it. */
export interface NameInput {
  analysis: PackAnalysis;
  initial: InitialAnalyzeResult;
  archive: SourceArchive;
  /** The name as listed (N). */
  name: string;
  /** The name with the source's prefix cut out (R). */
  rebased: string;
  /** The folders (as listed, "" for the top) that hold a manifest. */
  manifestFolders: ReadonlySet<string>;
  /** The folders (as listed, "" for the top) that hold a world's level files. */
  levelFolders: ReadonlySet<string>;
}

export const MANIFEST = "manifest.json";
export const PACK_ICON = "pack_icon.png";

/** The folders of the names that hold a "manifest.json", as listed ("" for the top). */
export function manifestFoldersOf(names: readonly string[]): Set<string> {
  return new Set(names.filter((name) => endsWithSegment(name, MANIFEST)).map(folderOf));
}

/** The folders of the names that hold a world's level files, as listed ("" for the top). */
export function levelFoldersOf(names: readonly string[]): Set<string> {
  return new Set(names.filter(isLevelFile).map(folderOf));
}

/** A pack's icon is the "pack_icon.png" beside its manifest, never a picture deeper in the pack. */
export const isPackIcon = ({ name, manifestFolders }: NameInput): boolean =>
  lastSegment(name) === PACK_ICON && manifestFolders.has(folderOf(name));

export const artReference = (path: string): ArtReference => ({ path });

export const iconReference = (path: string): IconReference => ({ path, url_blob_path: "", file: null });

/** A resource pack's icon is the texture icon when the source is a texture pack. */
export function setResourcePackIcon({ analysis, initial }: NameInput, path: string): void {
  if (initial.isTexturePack) analysis.arts.textureIcon = artReference(path);
  else analysis.resourcePack.packIcon = iconReference(path);
}
