import { invoke as shellInvoke, isDesktopShell as shellPresent } from "@/ipc/core";
import { save as saveDialog, type SaveDialogOptions } from "@/ipc/dialog";
import * as fs from "@/ipc/fs";
import { locale as systemLocale } from "@/ipc/os";
import { appDataDir, downloadDir } from "@/ipc/path";
import { relaunch } from "@/ipc/process";
import { check as checkForUpdate, type Update } from "@/ipc/updater";
import { convertPsdToJpeg, convertToJpg, convertToPng, downscaleImage, loadImage } from "@/lib/image";
import { LogManager } from "@/lib/log/LogManager";
// From its own module: the skins index reaches back to this one through its skins.json writer.
import { detectSkinType } from "@/lib/skins/textures";
import type { PackType } from "@/model/enums";

/** One entry of a folder listing. */
export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/** Metadata of a path itself (a symbolic link is not followed). */
export interface PathInfo {
  isDirectory: boolean;
  isSymlink: boolean;
  /** Modification time, null when the platform does not know it. */
  mtime: Date | null;
  /** Length in bytes. */
  size: number;
}

/** The file access the store needs; absolute paths throughout. */
export interface FileStore {
  exists(path: string): Promise<boolean>;
  readTextFile(path: string): Promise<string>;
  readFile(path: string): Promise<Uint8Array>;
  writeTextFile(path: string, text: string): Promise<void>;
  /** Writes bytes as they are; with `createNew` an existing file is not replaced. */
  writeFile(path: string, data: Uint8Array, options?: { createNew?: boolean }): Promise<void>;
  rename(from: string, to: string): Promise<void>;
  mkdir(path: string, options?: { recursive?: boolean }): Promise<void>;
  remove(path: string, options?: { recursive?: boolean }): Promise<void>;
  readDir(path: string): Promise<DirEntry[]>;
  lstat(path: string): Promise<PathInfo>;
}

/** What the store reaches of the desktop shell. */
export interface StoreShell {
  isDesktopShell(): boolean;
  /** The application data folder, absolute. */
  appDataDir(): Promise<string>;
  files: FileStore;
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** In-app address of a file on disk. */
  convertFileSrc(path: string): string;
  /** The system locale in the "xx-YY" form, or null. */
  locale(): Promise<string | null>;
  /** The user's download folder, absolute. */
  downloadDir(): Promise<string>;
  /** Asks where to save a file: the chosen path, or null when cancelled. */
  saveDialog(options: SaveDialogOptions): Promise<string | null>;
}

/** The wizard's steps store, as the project actions drive it. */
export interface StepsPort {
  /** Installs the step table of the type and puts the current step on the page shown. */
  showStepsFor(type: PackType): void;
  /** Back to the home-only table. */
  reset(): void;
  currentStep(): number;
  /** Puts the wizard on the step of that index. */
  setCurrentStep(index: number): void;
}

/** The image work the store does: the webview's decoder and canvas, a fake in unit tests. */
export interface StoreImages {
  loadImage: typeof loadImage;
  convertToJpg: typeof convertToJpg;
  convertToPng: typeof convertToPng;
  convertPsdToJpeg: typeof convertPsdToJpeg;
  downscaleImage: typeof downscaleImage;
  detectSkinType: typeof detectSkinType;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
}

/** The shell's updater and relaunch, as the update flow uses them. */
export interface UpdatesPort {
  /** A newer version, or null. */
  check(): Promise<Update | null>;
  relaunch(): Promise<void>;
}

/** Posts a usage event; never fails towards the caller. */
export type UsageTracker = (name: string, value: unknown) => void;

/** The shell's file-system plugin, as the store uses it. */
const shellFiles: FileStore = {
  exists: (path) => fs.exists(path),
  readTextFile: (path) => fs.readTextFile(path),
  readFile: (path) => fs.readFile(path),
  writeTextFile: (path, text) => fs.writeTextFile(path, text),
  writeFile: (path, data, options) => fs.writeFile(path, data, options),
  rename: (from, to) => fs.rename(from, to),
  mkdir: (path, options) => fs.mkdir(path, options),
  remove: (path, options) => fs.remove(path, options),
  readDir: (path) => fs.readDir(path),
  lstat: async (path) => {
    const info = await fs.lstat(path);
    return { isDirectory: info.isDirectory, isSymlink: info.isSymlink, mtime: info.mtime, size: info.size };
  },
};

/** The address under which the shell serves a file of the application data folder. */
export function assetUrl(path: string): string {
  return `asset://localhost${path.split("/").map(encodeURIComponent).join("/")}`;
}

let shell: StoreShell = {
  isDesktopShell: shellPresent,
  appDataDir,
  files: shellFiles,
  invoke: (command, args) => shellInvoke(command, args),
  convertFileSrc: assetUrl,
  locale: async () => {
    if (shellPresent()) return systemLocale().catch(() => null);
    return typeof navigator === "undefined" ? null : navigator.language || null;
  },
  downloadDir,
  saveDialog,
};

let images: StoreImages = {
  loadImage,
  convertToJpg,
  convertToPng,
  convertPsdToJpeg,
  downscaleImage,
  detectSkinType,
  createObjectURL: (blob) => (typeof URL.createObjectURL === "function" ? URL.createObjectURL(blob) : ""),
  revokeObjectURL: (url) => {
    if (typeof URL.revokeObjectURL === "function") URL.revokeObjectURL(url);
  },
};

let steps: StepsPort = {
  showStepsFor: () => undefined,
  reset: () => undefined,
  currentStep: () => 0,
  setCurrentStep: () => undefined,
};
// Until the usage-event client is connected, events only reach the debug log.
let tracker: UsageTracker = (name, value) => void LogManager.debug("[track] → ", name, value);
let updates: UpdatesPort = { check: checkForUpdate, relaunch };

export const ports = {
  shell: (): StoreShell => shell,
  steps: (): StepsPort => steps,
  images: (): StoreImages => images,
  updates: (): UpdatesPort => updates,
  track: (name: string, value: unknown): void => {
    try {
      tracker(name, value);
    } catch {
      // Usage events never reach the caller.
    }
  },
};

/** Connects the store to the shell (the app at start, tests with a fake). */
export function connectStoreShell(next: Partial<StoreShell>): void {
  shell = { ...shell, ...next };
}

export function connectImages(next: Partial<StoreImages>): void {
  images = { ...images, ...next };
}

export function connectSteps(next: StepsPort): void {
  steps = next;
}

export function connectUsageTracker(next: UsageTracker): void {
  tracker = next;
}

export function connectUpdates(next: Partial<UpdatesPort>): void {
  updates = { ...updates, ...next };
}
