import type { DirEntry } from "@/ipc/fs";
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
