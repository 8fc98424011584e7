import { ports, type DirEntry, type FileStore } from "@/lib/ports";
import { filePath, holdsPackBelow, KEPT_STAGING_ENTRIES } from "@/packaging/layout";
import type { LogWriter, PackagingErrorSetter } from "./writerResult";

/**
 * Removes every top-level entry of the staging folder but the folders
 * "Content", "Store Art" and "Marketing Art", and waits until all are gone,
 * so that nothing is still being removed when the next step starts.
 */
export async function clearUnnecesaryDirectories(
  stagingFolder: string,
  setPackagingError: PackagingErrorSetter,
  addError: LogWriter,
  addInfo: LogWriter,
  files: FileStore = ports.shell().files,
): Promise<void> {
  addInfo("[clear] [clearUnnecesaryDirectories] → Removing unnecessary directories [START]");
  let entries: DirEntry[];
  try {
    entries = await files.readDir(stagingFolder);
  } catch {
    setPackagingError(true);
    return;
  }
  const unwanted = entries.filter(
    (entry) => !entry.isDirectory || !KEPT_STAGING_ENTRIES.includes(entry.name),
  );
  await Promise.all(
    unwanted.map(async (entry) => {
      const path = filePath(stagingFolder, entry.name);
      if (!entry.isSymlink && (await holdsPackBelow(files, path))) {
        // A pack staged outside "Content/" is the creator's work: never dropped, and no package without it.
        setPackagingError(true);
        addError(
          "[cleaning] [clearUnnecesaryDirectories] → Pack files outside Content, not removed:",
          entry.name,
        );
        return;
      }
      try {
        await files.remove(path, { recursive: true });
      } catch {
        setPackagingError(true);
        addError("[cleaning] [clearUnnecesaryDirectories] → Failed to remove non-whitelisted items");
      }
    }),
  );
  addInfo("[clear] [clearUnnecesaryDirectories] → Removing unnecessary directories");
}
