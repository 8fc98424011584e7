/**
 * Paths and the named folders of the desktop shell (plugin "path").
 *
 * The arithmetic follows the POSIX rules of Node's `path` module, with "/" as
 * the only separator: `join` never lets a later absolute part replace the ones
 * before it, `extname` keeps the dot (".zip") and answers "" for ".bashrc".
 */
import { invoke } from "./core";

/** Folders a relative path can start from; the wire value is the key's name. */
export const BaseDirectory = {
  AppData: "AppData",
  AppLocalData: "AppLocalData",
  AppConfig: "AppConfig",
  AppCache: "AppCache",
  AppLog: "AppLog",
  Cache: "Cache",
  Config: "Config",
  Data: "Data",
  LocalData: "LocalData",
  Desktop: "Desktop",
  Document: "Document",
  Download: "Download",
  Home: "Home",
  Picture: "Picture",
  Temp: "Temp",
} as const;
export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory];

/** The path separator of this platform. */
export const sep = "/";
/** The separator of path lists (PATH). */
export const delimiter = ":";

/** Where a named folder lies, optionally joined with a relative path. */
export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
  return invoke<string>(
    "plugin:path|resolve_directory",
    path === undefined ? { directory } : { directory, path },
  );
}

/** The application data folder: settings, sessions, projects. */
export const appDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppData);
/** The local application data folder (the same folder on Linux): the daily logs. */
export const appLocalDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppLocalData);
/** The native log folder. */
export const appLogDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppLog);
export const appConfigDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppConfig);
export const appCacheDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppCache);
/** The user's download folder. */
export const downloadDir = (): Promise<string> => resolveDirectory(BaseDirectory.Download);
export const homeDir = (): Promise<string> => resolveDirectory(BaseDirectory.Home);
export const tempDir = (): Promise<string> => resolveDirectory(BaseDirectory.Temp);
export const desktopDir = (): Promise<string> => resolveDirectory(BaseDirectory.Desktop);
export const documentDir = (): Promise<string> => resolveDirectory(BaseDirectory.Document);
export const pictureDir = (): Promise<string> => resolveDirectory(BaseDirectory.Picture);

/** The parts joined by "/" and normalised; no parts gives ".". */
export function join(...paths: string[]): Promise<string> {
  return invoke<string>("plugin:path|join", { paths });
}

/** The absolute path the parts name, read from right to left until one is absolute. */
export function resolve(...paths: string[]): Promise<string> {
  return invoke<string>("plugin:path|resolve", { paths });
}

/** "." and ".." folded, repeated separators collapsed; a trailing "/" is kept. */
export function normalize(path: string): Promise<string> {
  return invoke<string>("plugin:path|normalize", { path });
}

/** The path without its last name: "/a/b" gives "/a", "a" gives ".". */
export function dirname(path: string): Promise<string> {
  return invoke<string>("plugin:path|dirname", { path });
}

/** The last name, with `ext` cut from its end when it ends with it. */
export function basename(path: string, ext?: string): Promise<string> {
  return invoke<string>("plugin:path|basename", ext === undefined ? { path } : { path, ext });
}

/** The extension with its dot ("a.tar.gz" gives ".gz"), or "". */
export function extname(path: string): Promise<string> {
  return invoke<string>("plugin:path|extname", { path });
}

export function isAbsolute(path: string): Promise<boolean> {
  return invoke<boolean>("plugin:path|is_absolute", { path });
}
