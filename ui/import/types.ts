import type { DirEntry } from "@/ipc/fs";
import type { ZipArchive } from "@/lib/zip";

/** What the import dialog was opened for; it decides which parts the dialog offers. */
export type ImportModalType = "NORMAL" | "WORLD" | "DYNAMIC_WORLD" | "TEXTURE" | "ADDON" | "SKIN";

/** One entry of a recursive folder listing; `name` is relative to the listed folder, joined by "/". */
export type FolderEntry = Pick<DirEntry, "name" | "isFile">;

/** A chosen archive held in memory, named after the last segment of its path. */
export interface SourceFile {
  name: string;
  bytes: Uint8Array;
}

/** What the analysis reads: a listed folder or an archive file. */
export type ImportSource =
  | { isFolder: true; folder: readonly FolderEntry[]; folderPath: string }
  | { isFolder: false; file: SourceFile; filePath: string };

/** The opened archive of a file source, or null for a folder (read from disk instead). */
export type SourceArchive = ZipArchive | null;
