import type { ArtReference, IconReference, InitialAnalyzeResult, PackAnalysis } from "@/store/model/analysis";
import type { SourceArchive } from "./types";

/** One entry name as the second pass's rules see it. */
export interface NameInput {
  analysis: PackAnalysis;
  initial: InitialAnalyzeResult;
  archive: SourceArchive;
  /** The name as listed (N). */
  name: string;
  /** The name with the source's prefix cut out (R). */
  rebased: string;
}

export const MANIFEST = "manifest.json";
export const PACK_ICON = "pack_icon.png";

export const artReference = (path: string): ArtReference => ({ path });

export const iconReference = (path: string): IconReference => ({ path, url_blob_path: "", file: null });

/** A resource pack's icon is the texture icon when the source is a texture pack. */
export function setResourcePackIcon({ analysis, initial }: NameInput, path: string): void {
  if (initial.isTexturePack) analysis.arts.textureIcon = artReference(path);
  else analysis.resourcePack.packIcon = iconReference(path);
}
