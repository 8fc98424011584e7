import { invoke } from "@/ipc/core";
import type { LogFileSink, NativeLogSink } from "./LogManager";
import { LOG_FOLDER } from "./logLine";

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

// FIXME: replace with the file-system and path wrappers of ui/ipc once they land.
const unwired = (): Promise<never> => Promise.reject(new Error("File access is not wired yet"));
const ipcFolderAccess: LogFolderAccess = {
  localDataDir: unwired,
  join: unwired,
  exists: unwired,
  mkdirAll: unwired,
  appendText: unwired,
};

export const ipcLogFileSink: LogFileSink = createLogFileSink(ipcFolderAccess);

export const ipcNativeLogSink: NativeLogSink = {
  async log(level, message) {
    await invoke("plugin:log|log", { level, message, location: window.location.pathname });
  },
};
