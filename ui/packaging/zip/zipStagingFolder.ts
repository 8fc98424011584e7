import { sep } from "@/ipc/path";
import type { StoreShell } from "@/lib/ports";
import type { PackType } from "@/model/enums";
import { isDynamicPack } from "@/model/packType";

/**
 * Zips the staging folder into `zipPath` with the native `package_pack`; a
 * dynamic world leaves every folder named "db" out. The command's answer:
 * exactly true when the zip was written; a failure rejects with its reason,
 * and leaves any earlier file at `zipPath` as it was.
 */
export function zipStagingFolder(
  shell: Pick<StoreShell, "invoke">,
  staging: string,
  zipPath: string,
  type: PackType,
): Promise<unknown> {
  const args: Record<string, unknown> = { path: `${staging}${sep}`, finalFilePath: zipPath };
  if (isDynamicPack(type)) args.excludedFolders = ["db"];
  return shell.invoke<unknown>("package_pack", args);
}
