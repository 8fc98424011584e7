/**
 * The native archive and folder commands: those that fill a project's staging
 * folder (each answers true, or rejects with the failure's reason, such as
 * "... No space left on device"; the native side runs them one at a time),
 * and those that read a source in place for the import's analysis.
 */
import { invoke, type InvokeArgs } from "./core";
import type { DirEntry } from "./fs";

/** How the commands are sent: the shell's `invoke` unless a caller routes them elsewhere. */
export type CommandInvoker = <T>(command: string, args: InvokeArgs) => Promise<T>;

const viaShell: CommandInvoker = (command, args) => invoke(command, args);

export interface DecompressZipArgs {
  filePath: string;
  fileTargetPath: string;
  deleteFile: boolean;
  /** A leading path removed from every entry name; null for none. */
  pathToReplace?: string | null;
  /** Folders of the archive (paths from its top) left out with everything in them. */
  excludedFolders?: string[];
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
  /** Folders of the source (paths from its top) left out with everything in them. */
  excludedFolders?: string[];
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

/** An archive's central directory: every entry name in the archive's order, with its uncompressed size. */
export interface ArchiveListing {
  names: string[];
  sizes: number[];
}

/**
 * One answer of a listing, which the native side hands over in pages of a few
 * hundred KiB: WebKit takes in a custom-scheme answer on the page's thread, and
 * 60,000 names in one answer held it for half a second. `next` is the cursor
 * of the page after it, null after the last.
 */
interface ListingPage {
  total: number;
  names: string[];
  next: string | null;
}

/** A folder's page: one letter per name, "d" folder, "f" file, "l" link, "o" anything else. */
interface FolderPage extends ListingPage {
  kinds: string;
}

interface ArchivePage extends ListingPage {
  sizes: number[];
}

/**
 * Asks for the pages of one listing in turn, handing each to `take` as it
 * comes. Each page arrives as a task of its own, so the window draws between
 * pages; the next one is asked for before this one is taken, so the native
 * side and the transfer go on meanwhile.
 */
async function readPages<Page extends ListingPage>(
  command: string,
  path: string,
  call: CommandInvoker,
  take: (page: Page) => void,
): Promise<void> {
  let page = await call<Page>(command, { path });
  for (;;) {
    const following = page.next === null ? null : call<Page>(command, { path, cursor: page.next });
    // A rejection of the next page waits for its `await` below, or for the caller if `take` throws.
    following?.catch(() => undefined);
    take(page);
    if (following === null) return;
    page = await following;
  }
}

export async function listArchive(path: string, call: CommandInvoker = viaShell): Promise<ArchiveListing> {
  const listing: ArchiveListing = { names: [], sizes: [] };
  await readPages<ArchivePage>("list_archive", path, call, (page) => {
    for (let index = 0; index < page.names.length; index++) {
      listing.names.push(page.names[index]);
      listing.sizes.push(page.sizes[index]);
    }
  });
  return listing;
}

/** Every file and folder below `path`, named relative to it, each folder's entries right after it. */
export async function listFolder(path: string, call: CommandInvoker = viaShell): Promise<DirEntry[]> {
  const entries: DirEntry[] = [];
  await readPages<FolderPage>("list_folder", path, call, (page) => {
    for (let index = 0; index < page.names.length; index++) {
      const kind = page.kinds[index];
      entries.push({
        name: page.names[index],
        isDirectory: kind === "d",
        isFile: kind === "f",
        isSymlink: kind === "l",
      });
    }
  });
  return entries;
}

/**
 * The named entries as UTF-8 texts; names the archive lacks (or too large to
 * hand over) are left out. With `linesWith`, each text holds only its lines
 * that contain one of those strings, each with its own line end.
 */
export function readArchiveTexts(
  path: string,
  names: readonly string[],
  call: CommandInvoker = viaShell,
  linesWith?: readonly string[],
) {
  return call<Record<string, string>>("read_archive_texts", {
    path,
    names: [...names],
    ...(linesWith ? { linesWith: [...linesWith] } : {}),
  });
}

/**
 * The same for files below `folder` (names relative to it): a file that is
 * missing, unreadable or outside the file scope is left out.
 */
export function readFolderTexts(
  folder: string,
  names: readonly string[],
  call: CommandInvoker = viaShell,
  linesWith: readonly string[] = [],
) {
  return call<Record<string, string>>("read_folder_texts", {
    path: folder,
    names: [...names],
    linesWith: [...linesWith],
  });
}

/**
 * Writes to `targetPath` a new archive of the entries below `partPath`
 * holding none of the exclusions, named without `partPath`; built natively
 * from the archive on disk, so the bytes never pass through the page.
 */
export async function packArchivePart(
  path: string,
  partPath: string,
  exclusions: readonly string[],
  targetPath: string,
  call: CommandInvoker = viaShell,
): Promise<void> {
  await call<unknown>("pack_archive_part", { path, partPath, exclusions: [...exclusions], targetPath });
}
