/**
 * The native archive and folder commands that fill a project's staging
 * folder. Each answers a boolean; the native side runs them synchronously.
 */
import { invoke, type InvokeArgs } from "./core";

/** How the commands are sent: the shell's `invoke` unless a caller routes them elsewhere. */
export type CommandInvoker = <T>(command: string, args: InvokeArgs) => Promise<T>;

const viaShell: CommandInvoker = (command, args) => invoke(command, args);

export interface DecompressZipArgs {
  filePath: string;
  fileTargetPath: string;
  deleteFile: boolean;
  /** A leading path removed from every entry name; null for none. */
  pathToReplace?: string | null;
}

export interface DecompressAddonZipArgs extends DecompressZipArgs {
  bpFolderName: string;
  rpFolderName: string;
}

export interface CopyFolderArgs {
  sourcePath: string;
  targetPath: string;
  pathToReplace?: string | null;
  bpFolderName?: string;
  rpFolderName?: string;
}

export function decompressZipFile(args: DecompressZipArgs, call: CommandInvoker = viaShell) {
  return call<unknown>("decompress_zip_file", { ...args });
}

/** Unpacks an add-on, moving its behaviour and resource pack into the game's pack folders. */
export function decompressAddonZipFile(args: DecompressAddonZipArgs, call: CommandInvoker = viaShell) {
  return call<unknown>("decompress_addon_zip_file", { ...args });
}

export function copyFolder(args: CopyFolderArgs, call: CommandInvoker = viaShell) {
  return call<unknown>("copy_folder_command", { ...args });
}
