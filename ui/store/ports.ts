import { invoke as shellInvoke, isDesktopShell as shellPresent } from "@/ipc/core";
import type { PackType } from "./enums";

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
}

/** The file access the store needs; absolute paths throughout. */
export interface FileStore {
  exists(path: string): Promise<boolean>;
  readTextFile(path: string): Promise<string>;
  readFile(path: string): Promise<Uint8Array>;
  writeTextFile(path: string, text: string): Promise<void>;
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
}

/** The wizard's steps store, as the project actions drive it. */
export interface StepsPort {
  /** Installs the step table of the type and puts the current step on the page shown. */
  showStepsFor(type: PackType): void;
  /** Back to the home-only table. */
  reset(): void;
  currentStep(): number;
}

/** Posts a usage event; never fails towards the caller. */
export type UsageTracker = (name: string, value: unknown) => void;

export class ShellNotConnectedError extends Error {
  override name = "ShellNotConnectedError";
  readonly code = "NOT_CONNECTED" as const;
  constructor(what: string) {
    super(`The store's file access is not connected (${what})`);
  }
}

function notConnected(what: string): () => Promise<never> {
  return () => Promise.reject(new ShellNotConnectedError(what));
}

const unconnectedFiles: FileStore = {
  exists: notConnected("exists"),
  readTextFile: notConnected("readTextFile"),
  readFile: notConnected("readFile"),
  writeTextFile: notConnected("writeTextFile"),
  rename: notConnected("rename"),
  mkdir: notConnected("mkdir"),
  remove: notConnected("remove"),
  readDir: notConnected("readDir"),
  lstat: notConnected("lstat"),
};

let shell: StoreShell = {
  isDesktopShell: shellPresent,
  appDataDir: notConnected("appDataDir"),
  files: unconnectedFiles,
  invoke: (command, args) => shellInvoke(command, args),
  convertFileSrc: (path) => path,
  locale: async () => (typeof navigator === "undefined" ? null : navigator.language || null),
};

let steps: StepsPort = { showStepsFor: () => undefined, reset: () => undefined, currentStep: () => 0 };
let tracker: UsageTracker = () => undefined;

export const ports = {
  shell: (): StoreShell => shell,
  steps: (): StepsPort => steps,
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

export function connectSteps(next: StepsPort): void {
  steps = next;
}

export function connectUsageTracker(next: UsageTracker): void {
  tracker = next;
}
