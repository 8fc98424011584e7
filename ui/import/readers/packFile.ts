// A part of an archive packed again on its own, as the packaging restores it.
import { packArchivePart, type CommandInvoker } from "@/ipc/archive";
import { ports } from "@/lib/ports";
import { joinPath } from "@/model/paths";
import type { ArchivePart, PackPart, Project } from "@/model/types";
import type { ManifestPart } from "./manifests";
import type { NativeArchive } from "../nativeArchive";

/** Entry texts that keep an entry out of a part's "pack.zip": a world's packs are parts of their own. */
export const PART_EXCLUSIONS: Readonly<Record<ManifestPart, readonly string[]>> = {
  behavior: [],
  resource: [],
  world: ["resource_packs/", "behavior_packs/"],
  dynamicWorld: ["db/"],
};

/**
 * The entries that begin with the part path and contain none of the
 * exclusions, in archive order (folder entries too, the part's own folder
 * entry left out), each under its name without the part path, as "pack.zip".
 * Only the reference is kept: the packaging has the native side pack it from
 * the archive on disk, so a part of hundreds of megabytes never sits in the page.
 */
export function getPackFile(
  archive: NativeArchive,
  partPath: string,
  exclusions: readonly string[],
): ArchivePart {
  return { archivePath: archive.path, partPath, exclusions: [...exclusions] };
}

/** The project folder's sub-folder of imported parts: a part survives its source being moved or replaced. */
export const PARTS_DIR = "parts";

type PartSlot = [
  owner: "worldPack" | "dynamicWorldPack" | "addonPack",
  key: "world" | "behaviorPack" | "resourcePack",
];

const PART_SLOTS: readonly PartSlot[] = [
  ["worldPack", "world"],
  ["worldPack", "behaviorPack"],
  ["worldPack", "resourcePack"],
  ["dynamicWorldPack", "world"],
  ["dynamicWorldPack", "behaviorPack"],
  ["dynamicWorldPack", "resourcePack"],
  ["addonPack", "behaviorPack"],
  ["addonPack", "resourcePack"],
];

const isArchivePart = (file: PackPart["file"]): file is ArchivePart =>
  file !== null && typeof file === "object" && !(file instanceof Blob) && "archivePath" in file;

/**
 * The project with every part that still refers to an archive outside its
 * folder packed natively into `parts/` of the folder, and referring to that
 * copy: what is packaged later is what was imported, whatever happens to the
 * chosen file (or to the add-on unpacked beside the app's data) meanwhile.
 */
export async function keepPartsInProject(project: Project, call: CommandInvoker): Promise<Project> {
  const folder = project.paths.basePath;
  if (!folder) return project;
  const partsFolder = joinPath(folder, PARTS_DIR);
  let folderMade = false;
  const stage = async (part: PackPart, name: string): Promise<PackPart> => {
    const file = part.file;
    if (!isArchivePart(file) || file.archivePath.startsWith(`${joinPath(folder)}/`)) return part;
    if (!folderMade) await ports.shell().files.mkdir(partsFolder, { recursive: true });
    folderMade = true;
    const target = joinPath(partsFolder, `${name}.zip`);
    await packArchivePart(file.archivePath, file.partPath, file.exclusions, target, call);
    return { ...part, file: { archivePath: target, partPath: "", exclusions: [] } };
  };
  const next: Project = { ...project };
  for (const [owner, key] of PART_SLOTS) {
    const group = next[owner] as Partial<Record<PartSlot[1], PackPart>> | null;
    const part = group?.[key];
    if (!group || !part) continue;
    const staged = await stage(part, `${owner}-${key}`);
    if (staged !== part) Object.assign(next, { [owner]: { ...group, [key]: staged } });
  }
  if (next.texturePack) next.texturePack = await stage(next.texturePack, "texturePack");
  return next;
}
