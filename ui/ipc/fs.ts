/**
 * File-system access through the desktop shell (plugin "fs").
 *
 * A path is either absolute, or relative to a named folder given as `baseDir`:
 * `readTextFile("settings.json", { baseDir: BaseDirectory.AppData })` sends
 * `{ path: "settings.json", options: { baseDir: "AppData" } }`. A relative path
 * without `baseDir`, or an absolute one with it, is refused.
 *
 * The shell only reaches the application data folder, the download folder and
 * the files and folders the user picked in an open or save dialog; anything else
 * rejects with "forbidden path: <path>". File contents travel as raw bytes both
 * ways, never as JSON number lists, so large files (a 300 MB world) are cheap.
 * Where the shell's file channel is present, large whole-file reads and writes
 * go through it: the shell checks the call as any other and hands over the
 * opened file, whose bytes then move without the request transport.
 */
import { invoke } from "./core";
import { BaseDirectory } from "./path";

export { BaseDirectory };

export interface FsOptions {
  /** The folder a relative path starts from. */
  baseDir?: BaseDirectory;
}

export interface WriteFileOptions extends FsOptions {
  /** Add to the end of the file instead of replacing it (default false). */
  append?: boolean;
  /** Create the file when it is missing (default true). */
  create?: boolean;
  /** Fail when the file already exists (default false). */
  createNew?: boolean;
}

export interface MkdirOptions extends FsOptions {
  /** Create the missing parent folders too, and accept an existing folder (default false). */
  recursive?: boolean;
}

export interface RemoveOptions extends FsOptions {
  /** Remove a folder with everything in it (default false: only files and empty folders). */
  recursive?: boolean;
}

export interface CopyFileOptions {
  fromPathBaseDir?: BaseDirectory;
  toPathBaseDir?: BaseDirectory;
}

export interface RenameOptions {
  oldPathBaseDir?: BaseDirectory;
  newPathBaseDir?: BaseDirectory;
}

/** One entry of a folder listing; a symbolic link is reported as a link, not followed. */
export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/** What `stat` and `lstat` answer. Times are null when the file system does not keep them. */
export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  mtime: Date | null;
  atime: Date | null;
  birthtime: Date | null;
  readonly: boolean;
  fileAttributes: number | null;
  dev: number | null;
  ino: number | null;
  mode: number | null;
  nlink: number | null;
  uid: number | null;
  gid: number | null;
  rdev: number | null;
  blksize: number | null;
  blocks: number | null;
}

type WireFileInfo = Omit<FileInfo, "mtime" | "atime" | "birthtime"> & {
  mtime: number | null;
  atime: number | null;
  birthtime: number | null;
};

function request(path: string, options: object) {
  return { path, options };
}

/** How large files travel: in parts of `chunk` bytes, `parallel` of them on their way at once. */
export interface TransferSettings {
  chunk: number;
  parallel: number;
}

/**
 * Files larger than a part travel in parts, a few at a time: the webview
 * (WebKitGTK 2.50) moves one huge request or response body far slower than
 * several moderate ones.
 */
export const defaultTransfer: Readonly<TransferSettings> = Object.freeze({
  chunk: 16 * 1024 * 1024,
  parallel: 4,
});

let transfer: TransferSettings = { ...defaultTransfer };

/** The transfer settings in use. */
export function transferSettings(): Readonly<TransferSettings> {
  return transfer;
}

/**
 * Changes how large files travel (tests use small parts to prove the same
 * behaviour on small files); answers a function that puts the previous settings back.
 */
export function setTransferSettings(settings: Partial<TransferSettings>): () => void {
  const previous = transfer;
  const next = { ...transfer, ...settings };
  if (
    !Number.isInteger(next.chunk) ||
    next.chunk < 1 ||
    !Number.isInteger(next.parallel) ||
    next.parallel < 1
  ) {
    throw new RangeError(`transfer settings must be positive whole numbers, got ${JSON.stringify(settings)}`);
  }
  transfer = next;
  return () => {
    transfer = previous;
  };
}

/**
 * Runs the jobs, at most `limit` at a time, and rejects with the first failure.
 * After a failure no further job starts, and the promise settles only once the
 * jobs already running have ended, so no part is still on its way afterwards.
 */
async function inParallel(jobs: (() => Promise<void>)[], limit: number): Promise<void> {
  let next = 0;
  const failures: unknown[] = [];
  const worker = async () => {
    while (failures.length === 0 && next < jobs.length) {
      try {
        await jobs[next++]();
      } catch (error) {
        failures.push(error);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, jobs.length) }, worker));
  if (failures.length > 0) throw failures[0];
}

/** The shell's file channel, present on the app's own page when the shell offers it. */
interface FileChannel {
  read(
    args: string,
    resolve: (bytes: Uint8Array) => void,
    reject: (message: string, fallBack: boolean) => void,
  ): void;
  write(
    args: string,
    data: Uint8Array,
    resolve: () => void,
    reject: (message: string, fallBack: boolean) => void,
  ): void;
}

/** What the channel answers: the result, or `undefined` when the ordinary path must serve instead. */
type ChannelAnswer<T> = { value: T } | undefined;

function fileChannel(): FileChannel | undefined {
  const channel = (globalThis as { __TESSIVAR_FILES__?: FileChannel }).__TESSIVAR_FILES__;
  return typeof channel?.read === "function" && typeof channel.write === "function" ? channel : undefined;
}

/**
 * Runs one channel call. A refusal before any byte moved falls back to the
 * ordinary path, which then gives the same answer (a forbidden path is
 * refused there too); a failure after that rejects.
 */
function throughChannel<T>(
  start: (resolve: (value: T) => void, reject: (message: string, fallBack: boolean) => void) => void,
): Promise<ChannelAnswer<T>> {
  return new Promise((resolve, reject) => {
    try {
      start(
        (value) => resolve({ value }),
        (message, fallBack) => (fallBack ? resolve(undefined) : reject(new Error(message))),
      );
    } catch {
      resolve(undefined);
    }
  });
}

function asBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  throw new TypeError(`plugin:fs|read_file answered ${typeof value} instead of bytes`);
}

function sameFile(a: FileInfo, b: FileInfo): boolean {
  return a.size === b.size && a.ino === b.ino && a.dev === b.dev && a.mtime?.getTime() === b.mtime?.getTime();
}

/**
 * The whole file as bytes. A large file is read in parts; should it change
 * meanwhile (another write replaced it), the read starts over once and then fails.
 */
export async function readFile(path: string, options: FsOptions = {}): Promise<Uint8Array> {
  for (let attempt = 0; attempt < 2; attempt++) {
    const { chunk, parallel } = transfer;
    const before = await stat(path, options);
    if (!before.isFile || before.size <= chunk) {
      return asBytes(await invoke<unknown>("plugin:fs|read_file", request(path, options)));
    }
    const channel = fileChannel();
    if (channel) {
      const args = JSON.stringify(request(path, options));
      const answer = await throughChannel<Uint8Array>((resolve, reject) =>
        channel.read(args, resolve, reject),
      );
      if (answer) return asBytes(answer.value);
    }
    const bytes = new Uint8Array(before.size);
    const jobs: (() => Promise<void>)[] = [];
    for (let offset = 0; offset < before.size; offset += chunk) {
      jobs.push(async () => {
        const part = asBytes(
          await invoke<unknown>("plugin:fs|read_file", request(path, { ...options, offset, length: chunk })),
        );
        const expected = Math.min(chunk, before.size - offset);
        if (part.length !== expected) throw new Error(`${path} changed while it was read`);
        bytes.set(part, offset);
      });
    }
    try {
      await inParallel(jobs, parallel);
    } catch (error) {
      if (error instanceof Error && error.message.endsWith("changed while it was read")) continue;
      throw error;
    }
    if (sameFile(before, await stat(path, options))) return bytes;
  }
  throw new Error(`${path} changed while it was read`);
}

/** The whole file as UTF-8 text (invalid sequences become U+FFFD). */
export function readTextFile(path: string, options: FsOptions = {}): Promise<string> {
  return invoke<string>("plugin:fs|read_text_file", request(path, options));
}

function transferId(): string {
  const random = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(random, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/**
 * Writes bytes to a file. A plain write replaces the file in one step, also
 * when a large file travels in parts: a failure half-way leaves the old
 * content, never a cut-off file.
 */
export function writeFile(path: string, data: Uint8Array, options: WriteFileOptions = {}): Promise<void> {
  return writeBytes("plugin:fs|write_file", path, data, options);
}

async function writeBytes(command: string, path: string, data: Uint8Array, options: WriteFileOptions) {
  const replaces = !options.append && !options.createNew && options.create !== false;
  const { chunk, parallel } = transfer;
  if (!replaces || data.byteLength <= chunk) {
    await invoke(command, request(path, options), { body: data });
    return;
  }
  // The channel carries plugin:fs|write_file only, so text keeps its own command and check.
  const channel = command === "plugin:fs|write_file" ? fileChannel() : undefined;
  if (channel) {
    const args = JSON.stringify(request(path, options));
    const answer = await throughChannel<null>((resolve, reject) =>
      channel.write(args, data, () => resolve(null), reject),
    );
    if (answer) return;
  }
  const id = transferId();
  const total = data.byteLength;
  const jobs: (() => Promise<void>)[] = [];
  let completed = false;
  for (let offset = 0; offset < total; offset += chunk) {
    const part = data.subarray(offset, offset + chunk);
    jobs.push(async () => {
      const done = await invoke<boolean | null>(
        command,
        request(path, { ...options, chunk: { id, offset, total } }),
        { body: part },
      );
      if (done === true) completed = true;
    });
  }
  await inParallel(jobs, parallel);
  // The part that completes the file says so; without it the file was never put in place.
  if (!completed) throw new Error(`${path} could not be written completely`);
}

/** Writes text as UTF-8; the options are those of `writeFile`. */
export async function writeTextFile(
  path: string,
  text: string,
  options: WriteFileOptions = {},
): Promise<void> {
  await writeBytes("plugin:fs|write_text_file", path, new TextEncoder().encode(text), options);
}

/** True when something exists at the path (a dangling link counts as missing). */
export function exists(path: string, options: FsOptions = {}): Promise<boolean> {
  return invoke<boolean>("plugin:fs|exists", request(path, options));
}

export async function mkdir(path: string, options: MkdirOptions = {}): Promise<void> {
  await invoke("plugin:fs|mkdir", request(path, options));
}

/** Removes a file, an empty folder or (with `recursive`) a whole folder; a link itself, not its target. */
export async function remove(path: string, options: RemoveOptions = {}): Promise<void> {
  await invoke("plugin:fs|remove", request(path, options));
}

/** The entries directly inside a folder, in the order the system lists them. */
export function readDir(path: string, options: FsOptions = {}): Promise<DirEntry[]> {
  return invoke<DirEntry[]>("plugin:fs|read_dir", request(path, options));
}

function toFileInfo(wire: WireFileInfo | null, command: string): FileInfo {
  if (typeof wire !== "object" || wire === null) {
    throw new TypeError(`${command} answered ${String(wire)} instead of file information`);
  }
  const date = (ms: number | null | undefined) => (typeof ms === "number" ? new Date(ms) : null);
  return { ...wire, mtime: date(wire.mtime), atime: date(wire.atime), birthtime: date(wire.birthtime) };
}

/** Metadata of what the path names, links followed. */
export async function stat(path: string, options: FsOptions = {}): Promise<FileInfo> {
  return toFileInfo(await invoke<WireFileInfo>("plugin:fs|stat", request(path, options)), "plugin:fs|stat");
}

/** Metadata of the path itself: a link is described as a link. */
export async function lstat(path: string, options: FsOptions = {}): Promise<FileInfo> {
  return toFileInfo(await invoke<WireFileInfo>("plugin:fs|lstat", request(path, options)), "plugin:fs|lstat");
}

/** Copies a file, replacing the target when it exists. */
export async function copyFile(
  fromPath: string,
  toPath: string,
  options: CopyFileOptions = {},
): Promise<void> {
  await invoke("plugin:fs|copy_file", { fromPath, toPath, options });
}

/** Moves a file or folder (within one file system). */
export async function rename(oldPath: string, newPath: string, options: RenameOptions = {}): Promise<void> {
  await invoke("plugin:fs|rename", { oldPath, newPath, options });
}

/** A file's size in bytes, or the total size of the files below a folder. */
export function size(path: string, options: FsOptions = {}): Promise<number> {
  return invoke<number>("plugin:fs|size", request(path, options));
}

/** Cuts (or extends with zeros) a file to `len` bytes, 0 by default. */
export async function truncate(path: string, len = 0, options: FsOptions = {}): Promise<void> {
  await invoke("plugin:fs|truncate", { path, len, options });
}

/**
 * Creates an empty file, or empties an existing one. The shell offers no open
 * file handles: write content with `writeFile`.
 */
export async function create(path: string, options: FsOptions = {}): Promise<void> {
  await invoke("plugin:fs|create", request(path, options));
}
