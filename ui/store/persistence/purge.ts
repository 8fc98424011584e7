import type { FileStore } from "@/lib/ports";
import { joinPath } from "@/model/paths";

const DAY_MS = 86_400_000;

export interface PurgeInput {
  files: FileStore;
  /** The `Projects` folder. */
  projectsDir: string;
  now: number;
  /** Age in days above which a project folder goes; anything but a number >= 0 purges nothing. */
  maxAgeDays: number;
  /** The open project's folder name at this moment; that folder is never deleted. */
  openProject: () => string | null | undefined;
}

/**
 * Deletes the project folders older than the age limit and gives their names.
 * Files and symbolic links directly inside the folder are left alone, and a
 * failure on one entry does not stop the others.
 */
export async function purgeOldProjects(input: PurgeInput): Promise<string[]> {
  const { files, projectsDir, now, maxAgeDays, openProject } = input;
  if (typeof maxAgeDays !== "number" || !Number.isFinite(maxAgeDays) || maxAgeDays < 0) return [];
  const limit = maxAgeDays * DAY_MS;
  let entries;
  try {
    entries = await files.readDir(projectsDir);
  } catch {
    return [];
  }
  const deleted: string[] = [];
  await Promise.all(
    entries.map(async (entry) => {
      if (!entry.isDirectory || entry.isSymlink) return;
      if (entry.name === "" || entry.name === "." || entry.name === ".." || entry.name.includes("/")) return;
      const path = joinPath(projectsDir, entry.name);
      try {
        // lstat, so a link that replaced the folder since the listing is seen as a link.
        const info = await files.lstat(path);
        if (!info.isDirectory || info.isSymlink || info.mtime === null) return;
        if (now - info.mtime.getTime() <= limit) return;
        // Asked again here: a project opened while the purge runs is kept too.
        if (entry.name === openProject()) return;
        await files.remove(path, { recursive: true });
        deleted.push(entry.name);
      } catch {
        // Reported nowhere: the next start tries again.
      }
    }),
  );
  return deleted.sort();
}
