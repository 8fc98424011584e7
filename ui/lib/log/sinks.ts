import * as fs from "@/ipc/fs";
import { log as nativeLog } from "@/ipc/log";
import { appLocalDataDir, join } from "@/ipc/path";
import { LOG_FOLDER, type NativeLogLevel } from "./logLine";

/** Where the daily lines go: `logs/<fileName>` under the local application data folder. */
export interface LogFileSink {
  /** Appends text to the named daily file, creating the folder and the file when missing. */
  append(fileName: string, text: string): Promise<void>;
}

/** The native log, reached through the log plugin. */
export interface NativeLogSink {
  log(level: NativeLogLevel, message: string): Promise<void>;
}

/** The few file operations the daily log needs. */
export interface LogFolderAccess {
  /** Absolute path of the local application data folder. */
  localDataDir(): Promise<string>;
  join(...parts: string[]): Promise<string>;
  exists(path: string): Promise<boolean>;
  mkdirAll(path: string): Promise<void>;
  /** Appends text, creating the file when it does not exist. */
  appendText(path: string, text: string): Promise<void>;
}

/**
 * The daily file sink over file access. The folder is checked once and again
 * after a failed append, so a folder removed while the program runs comes back.
 */
export function createLogFileSink(access: LogFolderAccess): LogFileSink {
  let folder: Promise<string> | undefined;

  async function ensureFolder(): Promise<string> {
    const path = await access.join(await access.localDataDir(), LOG_FOLDER);
    if (!(await access.exists(path))) await access.mkdirAll(path);
    return path;
  }

  return {
    async append(fileName, text) {
      folder ??= ensureFolder();
      try {
        await access.appendText(await access.join(await folder, fileName), text);
      } catch (error) {
        folder = undefined;
        throw error;
      }
    },
  };
}

const ipcFolderAccess: LogFolderAccess = {
  localDataDir: appLocalDataDir,
  join,
  exists: (path) => fs.exists(path),
  mkdirAll: (path) => fs.mkdir(path, { recursive: true }),
  appendText: (path, text) => fs.writeTextFile(path, text, { append: true, create: true }),
};

export const ipcLogFileSink: LogFileSink = createLogFileSink(ipcFolderAccess);

export const ipcNativeLogSink: NativeLogSink = { log: (level, message) => nativeLog(level, message) };
