/** File names of the application data folder. */
export const SETTINGS_FILE = "settings.json";
export const SESSION_FILE = "session.json";
export const PROJECT_FILE = "project.json";
export const SESSIONS_DIR = "Sessions";
export const PROJECTS_DIR = "Projects";
export const STAGING_DIR = "out";

/** Joins path pieces with "/", without doubling separators. */
export function joinPath(first: string, ...rest: string[]): string {
  let path = first.replace(/\/+$/, "") || (first.startsWith("/") ? "/" : "");
  for (const piece of rest) {
    const trimmed = piece.replace(/^\/+|\/+$/g, "");
    if (trimmed === "") continue;
    path = path.endsWith("/") ? path + trimmed : `${path}/${trimmed}`;
  }
  return path;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** Whether a text is a UUID and so a safe single folder name. */
export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}

/** `Projects/<uuid>` under the data folder, or null for an id that names no folder of ours. */
export function projectDir(appData: string, uuid: string): string | null {
  return isUuid(uuid) ? joinPath(appData, PROJECTS_DIR, uuid) : null;
}

export function sessionFile(appData: string, sessionId: string): string | null {
  return isUuid(sessionId) ? joinPath(appData, SESSIONS_DIR, sessionId, SESSION_FILE) : null;
}

/**
 * Whether an absolute path taken from project data lies below `folder`:
 * no "." or ".." piece and no NUL, so nothing outside it can be named.
 */
export function isInsideFolder(path: string, folder: string): boolean {
  const prefix = folder.endsWith("/") ? folder : `${folder}/`;
  if (!path.startsWith(prefix) || path.includes("\0")) return false;
  return !path.split("/").some((piece) => piece === ".." || piece === ".");
}

/**
 * A folder below the project's staging folder, from a relative path taken
 * from project data. Null when the path is absolute, climbs out with "..",
 * or names the staging folder itself.
 */
export function stagingSubfolder(projectFolder: string, relative: string): string | null {
  if (relative.startsWith("/") || relative.includes("\\") || relative.includes("\0")) return null;
  const parts: string[] = [];
  for (const piece of relative.split("/")) {
    if (piece === "" || piece === ".") continue;
    if (piece === "..") return null;
    parts.push(piece);
  }
  if (parts.length === 0) return null;
  return joinPath(projectFolder, STAGING_DIR, ...parts);
}
