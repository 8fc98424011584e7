import type { DirEntry } from "@/ipc/fs";
import type { ImportStatus } from "@/model/enums";
import type { AddonPack, PackPart, SkinPack, WorldPack } from "@/model/types";
import type { NativeArchive } from "./nativeArchive";

/** What the import dialog was opened for; it decides which parts the dialog offers. */
export type ImportModalType = "NORMAL" | "WORLD" | "DYNAMIC_WORLD" | "TEXTURE" | "ADDON" | "SKIN";

/** One entry of a recursive folder listing; `name` is relative to the listed folder, joined by "/". */
export type FolderEntry = Pick<DirEntry, "name" | "isFile">;

/** What the analysis reads: a listed folder or an opened archive file. */
export type ImportSource =
  | { isFolder: true; folder: readonly FolderEntry[]; folderPath: string }
  | { isFolder: false; archive: NativeArchive; filePath: string };

/** The opened archive of a file source, or null for a folder (read from disk instead). */
export type SourceArchive = NativeArchive | null;

/** The parts whose progress an import shows. */
export interface ImportStatusRecord {
  skinPack: ImportStatus;
  addonPack: ImportStatus;
  texturePack: ImportStatus;
  worldPack: ImportStatus;
  dynamicWorldPack: ImportStatus;
  marketingArts: ImportStatus;
  storeArts: ImportStatus;
  /** The behaviour pack of a world, a dynamic world or an add-on. */
  worldBehaviorPack: ImportStatus;
  /** The resource pack of a world, a dynamic world or an add-on. */
  worldResourcePack: ImportStatus;
}

/** The parts an import read; a world may hold only a resource pack, an add-on only one of its packs. */
export interface ImportedParts {
  skinPack: SkinPack | null;
  worldPack: Partial<WorldPack> | null;
  dynamicWorldPack: Partial<WorldPack> | null;
  texturePack: PackPart | null;
  addonPack: Partial<AddonPack> | null;
}
