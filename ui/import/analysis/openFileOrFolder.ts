import { isDesktopShell } from "@/ipc/core";
import { open } from "@/ipc/dialog";
import { analyzePackFile, type AnalysisStore } from "./analyzePackFile";
import { openArchiveSource } from "./nestedPacks";
import type { FolderEntry, ImportModalType, ImportSource } from "../types";

/** The open dialog's one filter. ".rar" is offered, but only ZIP archives can be read. */
export const PACK_FILTER = {
  name: "Minecraft Pack",
  extensions: ["application", "x-zip-compressed", "mctemplate", "mcworld", "zip", "rar", "mcaddon"],
};

export const NOT_VALID_PACK_KEY = "pack.errors.import.notValidPack";
export const NOT_VALID_PACK_TOAST_ID = "not-valid-pack";

/** What opening a source needs from the import slice and the page. */
export interface OpenSourceHost extends AnalysisStore {
  /** Lists a folder recursively, names relative to it. */
  readDirRecursive(folder: string): Promise<FolderEntry[]>;
  /** Shows an error toast with the text of the key, under a fixed id. */
  showErrorToast(textKey: string, id: string): void;
}

async function readSource(path: string, folder: boolean, host: OpenSourceHost): Promise<ImportSource> {
  if (folder) return { isFolder: true, folder: await host.readDirRecursive(path), folderPath: path };
  // The archive stays on disk; only its central directory and a few texts reach the page.
  return { isFolder: false, archive: await openArchiveSource(path), filePath: path };
}

/**
 * Asks for an archive or a folder and analyses it. True when something
 * importable was found; false outside the desktop shell, when the dialog is
 * cancelled, or (with an error toast) when the source holds no pack. A source
 * that cannot be read or opened rejects, and nothing is stored.
 */
export async function openFileOrFolder(
  type: ImportModalType,
  folder: boolean,
  host: OpenSourceHost,
  onPicked?: (path: string) => void,
): Promise<boolean> {
  if (!isDesktopShell()) return false;
  const path = await open({ filters: [PACK_FILTER], multiple: false, directory: folder, recursive: folder });
  if (path === null) return false;
  onPicked?.(path);

  const { packAnalysis } = await analyzePackFile(await readSource(path, folder, host), type, host);
  const importable =
    packAnalysis.isWorldPack ||
    packAnalysis.isSkinPack ||
    packAnalysis.isTexturePack ||
    packAnalysis.isDynamicWorldPack ||
    packAnalysis.isAddonPack ||
    packAnalysis.isResourcePack;
  if (!importable) host.showErrorToast(NOT_VALID_PACK_KEY, NOT_VALID_PACK_TOAST_ID);
  return importable;
}
