import { appLocalDataDir } from "@/ipc/path";
import { joinPath, PROJECTS_DIR, projectDir, STAGING_DIR } from "@/model/paths";
import { ports } from "@/lib/ports";

const LOGS_DIR = "logs";

/** Opens a folder in the system's file manager through the shell's own command. */
async function openFolder(folder: string): Promise<void> {
  await ports.shell().invoke<boolean>("open_something", { path: folder });
}

async function projectsFolder(): Promise<string> {
  return joinPath(await ports.shell().appDataDir(), PROJECTS_DIR);
}

/** The daily log folder, created when missing; nothing outside the desktop shell. */
export async function openLogFolder(): Promise<void> {
  const shell = ports.shell();
  if (!shell.isDesktopShell()) return;
  const folder = `${joinPath(await appLocalDataDir(), LOGS_DIR)}/`;
  if (!(await shell.files.exists(folder))) await shell.files.mkdir(folder, { recursive: true });
  await openFolder(folder);
}

/** The saved projects' folder; nothing outside the desktop shell. */
export async function openProjectsFolder(): Promise<void> {
  if (!ports.shell().isDesktopShell()) return;
  await openFolder(`${await projectsFolder()}/`);
}

/**
 * Deletes the saved projects. The open project's folder stays: its staging
 * folder holds the imported files the open project still packages from.
 * False when there was nothing to delete or outside the desktop shell.
 */
export async function deleteSavedProjects(openProjectUuid: string | null | undefined): Promise<boolean> {
  const shell = ports.shell();
  if (!shell.isDesktopShell()) return false;
  const folder = await projectsFolder();
  if (!(await shell.files.exists(folder))) return false;
  const keep = openProjectUuid ? projectDir(await shell.appDataDir(), openProjectUuid) : null;
  if (!keep || !(await shell.files.exists(keep))) {
    await shell.files.remove(folder, { recursive: true });
    return true;
  }
  for (const entry of await shell.files.readDir(folder)) {
    const path = joinPath(folder, entry.name);
    if (path !== keep) await shell.files.remove(path, { recursive: true });
  }
  return true;
}

/**
 * Deletes every saved project and makes the folders of the project given
 * (the one open when asked) again, empty. A failed deletion is only warned
 * about: the folders are made again in any case.
 */
export async function clearProjectsCache(
  projectUuid: string,
  saveAllData: () => Promise<boolean>,
): Promise<void> {
  const shell = ports.shell();
  const folder = await projectsFolder();
  try {
    await shell.files.remove(folder, { recursive: true });
  } catch (error) {
    console.warn(error instanceof Error ? error.message : String(error));
  }
  // The save's own message says why; the cache is then no success either.
  if (!(await saveAllData())) throw new Error("the open project could not be saved again");
  await shell.files.mkdir(folder, { recursive: true });
  const own = projectDir(await shell.appDataDir(), projectUuid);
  if (own) await shell.files.mkdir(joinPath(own, STAGING_DIR), { recursive: true });
}
