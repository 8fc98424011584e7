import { sep } from "@/ipc/path";
import type { StoreShell } from "@/lib/ports";
import { worldPartOf } from "@/model/packForms";
import { isDynamicPack } from "@/model/packType";
import type { Project } from "@/model/types";

/**
 * Whether the package's world is a dynamic world, whose terrain the game
 * builds anew: a dynamic-world type's, or a mash-up's that holds no world.
 */
function packagesDynamicWorld(project: Project): boolean {
  return isDynamicPack(project.packType) || worldPartOf(project) === "DYNAMIC_WORLD";
}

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
  project: Project,
): Promise<unknown> {
  const args: Record<string, unknown> = { path: `${staging}${sep}`, finalFilePath: zipPath };
  if (packagesDynamicWorld(project)) args.excludedFolders = ["db"];
  return shell.invoke<unknown>("package_pack", args);
}
