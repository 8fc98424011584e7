import type { StoreShell } from "@/lib/ports";
import { isInsideFolder, joinPath } from "@/model/paths";
import type { Art, Arts, Project } from "@/model/types";
import { MARKETING_ART_DIR, stagingFolderOf, STORE_ART_DIR } from "@/packaging/layout";

function forgetArtFiles(arts: Arts): Arts {
  const forget = (art: Art | null): Art | null => (art?.path ? { ...art, virtual_path: "" } : art);
  const forgetIcon = (art: Art | null): Art | null => (art ? { ...art, virtual_path: "" } : art);
  return {
    ...arts,
    keyArt: forget(arts.keyArt),
    partnerArt: forget(arts.partnerArt),
    panorama: forget(arts.panorama),
    packIcon: forget(arts.packIcon),
    marketingArts: (arts.marketingArts ?? []).map((art) => forget(art) as Art),
    storeArts: (arts.storeArts ?? []).map((art) => forget(art) as Art),
    worldIcon: forgetIcon(arts.worldIcon),
    resourcePackIcon: forgetIcon(arts.resourcePackIcon),
    behaviorPackIcon: forgetIcon(arts.behaviorPackIcon),
    customKeyArt: false,
    customPartnerArt: false,
    customPanorama: false,
  };
}

/** The project with its arts' on-disk addresses forgotten, so that no view shows a file about to go. */
export function withArtFilesForgotten(project: Project): Project {
  return { ...project, arts: forgetArtFiles(project.arts) };
}

/**
 * Empties the art folders of the staging folder and removes the skin files
 * the skin writer wrote, so that the run writes them all anew.
 */
export async function clearOutFolders(
  project: Project,
  shell: Pick<StoreShell, "isDesktopShell" | "appDataDir" | "files">,
): Promise<void> {
  if (!shell.isDesktopShell()) return;
  const staging = stagingFolderOf(await shell.appDataDir(), project.uuid);
  if (!staging) return;
  const files = shell.files;
  for (const skin of project.skinPack?.skinList ?? []) {
    const path = skin.file_path;
    // Only files the skin writer put into the staging folder: a path read
    // from project data never makes us delete anything elsewhere.
    if (!path || !isInsideFolder(path, staging)) continue;
    // A folder in a skin file's place is nothing the writer wrote: it stays, and
    // the writer's own write then tells which file of the package it blocks.
    const info = await files.lstat(path).catch(() => null);
    if (info && !info.isDirectory) await files.remove(path);
  }
  for (const folder of [MARKETING_ART_DIR, STORE_ART_DIR]) {
    const path = joinPath(staging, folder);
    if (await files.exists(path)) await files.remove(path, { recursive: true });
  }
}
