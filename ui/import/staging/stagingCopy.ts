// The copy of an imported archive or folder into the project's staging folder `out/`.
import {
  copyFolder,
  decompressAddonZipFile,
  decompressZipFile,
  packArchivePart,
  type CommandInvoker,
} from "@/ipc/archive";
import { RunError } from "@/lib/error/RunError";
import { LogManager } from "@/lib/log/LogManager";
import { PackType } from "@/model/enums";
import { packKindFolder, packsContainer } from "@/model/packForms";
import type { Project } from "@/model/types";
import { joinPath, STAGING_DIR, stagingSubfolder } from "@/model/paths";
import { ports, type StoreShell } from "@/lib/ports";
import type { ImportModalType } from "../types";

/** "unzip" for an archive source, "clone" for a folder. */
export type CopyKind = "unzip" | "clone";

const TAG: Record<CopyKind, string> = { unzip: "|UNZIP|", clone: "|CLONE|" };

/** Beside `out/`, never inside it: the add-on with its nested packs unpacked, removed once extracted. */
const UNPACKED_ARCHIVE = "unpacked-import.zip";

/** Beside `out/` too: the entries of a folder staged apart (a skin pack, a world's pack), removed once extracted. */
const FOLDER_APART_ARCHIVE = "folder-apart-import.zip";

const SKIN_PACK_TARGET = "Content/skin_pack/";

/** A pack folder below `base`; the folder name only when the pack sits flat in the source. */
const packFolder = (base: string, flat: boolean | undefined, folderName: string | undefined) =>
  joinPath(base, flat ? (folderName ?? "") : "") + "/";

/** A loose pack deeper in the source ("packs/Behaviour"): the copy moves it up to its kind folder. */
const isNested = (sourceFolder: string | undefined): boolean => !!sourceFolder?.includes("/");

/** The texture pack's folder inside `out/`, from where the pack lies in the source. */
function textureTarget(project: Project, kind: CopyKind): string | null {
  const analysis = project.packAnalysis;
  const initial = project.initialAnalyzeResult;
  const prefix = analysis?.pathToReplace ?? "";
  if (!analysis || analysis.hasContent || !prefix || !analysis.isTexturePack) return null;
  if (isNested(initial?.mcAddonRPFolderName)) return "Content/";
  if (kind === "clone") {
    const source = project.paths.fileOrFolderPath.replace(/\/+$/, "");
    const target = source.endsWith("resource_packs")
      ? "Content/resource_packs/"
      : source.endsWith("Content")
        ? "Content/"
        : prefix;
    void LogManager.debug("|CLONE| Texture pack final folder", target);
    return target;
  }
  if (!prefix.includes("Content")) return null;
  if (prefix.endsWith("resource_packs/"))
    return initial?.mcAddonRPFolderName ? "Content/resource_packs/" : prefix;
  if (prefix.endsWith("Content/")) return "Content/";
  return prefix;
}

/** The source folder of a skin pack in the game's own form ("" for the top), else null. */
function gameSkinPackFolder(project: Project): string | null {
  const folder = project.initialAnalyzeResult?.skinPackFolder;
  return folder == null || !project.packAnalysis?.isSkinPack || project.packAnalysis.hasContent
    ? null
    : folder;
}

/**
 * The folder of a game-form skin pack that sits beside other parts the
 * analysis found (packs, a world, art): it is staged by a copy of its own, and
 * the rest of the source as it would be without it. Null otherwise.
 */
function skinPackFolderBeside(project: Project): string | null {
  const folder = gameSkinPackFolder(project);
  const analysis = project.packAnalysis;
  if (!folder || !analysis) return null;
  const others =
    analysis.isAddonPack ||
    analysis.hasBehaviorPack ||
    analysis.hasResourcePack ||
    analysis.isTexturePack ||
    analysis.isWorldPack ||
    analysis.isDynamicWorldPack ||
    analysis.hasMarketingArts ||
    analysis.hasStoreArts;
  return others ? folder : null;
}

/**
 * The packs that lie beside the world the import reads (see
 * `worldBesidePacks`), each with its folder inside `out/`: each is staged by
 * a copy of its own into the world's pack folder of its kind.
 */
function packsBesideWorld(project: Project): { folder: string; target: string }[] {
  const analysis = project.packAnalysis;
  const beside = project.initialAnalyzeResult?.worldBesidePacks;
  if (!analysis || analysis.hasContent || !beside || !(analysis.isWorldPack || analysis.isDynamicWorldPack))
    return [];
  const container = packsContainer(project);
  if (container !== "WORLD" && container !== "DYNAMIC_WORLD") return [];
  const found: { folder: string; target: string }[] = [];
  for (const side of ["behaviorPack", "resourcePack"] as const) {
    const folder = beside[side];
    const has = side === "behaviorPack" ? analysis.hasBehaviorPack : analysis.hasResourcePack;
    if (!folder || !has) continue;
    found.push({ folder, target: `${templatePackFolderOf(container, side, folder)}/` });
  }
  return found;
}

const templatePackFolderOf = (
  container: "WORLD" | "DYNAMIC_WORLD",
  side: "behaviorPack" | "resourcePack",
  folder: string,
) => joinPath(packKindFolder(container, side), folder.slice(folder.lastIndexOf("/") + 1));

/**
 * Where inside `out/` the source goes, relative to it ("" for `out/` itself),
 * by the project's type, its analysis and the dialog the import came from.
 * An add-on's packs, and a lone pack taken for the project's world or
 * add-on, go where the merge recorded them: inside the world template when
 * a world holds the project's packs.
 */
export function stagingTarget(project: Project, type: ImportModalType, kind: CopyKind): string {
  const analysis = project.packAnalysis;
  const initial = project.initialAnalyzeResult;
  if (!analysis) return "";
  const packType = project.packType;
  const container = packsContainer(project);
  const inWorld = container === "WORLD" || container === "DYNAMIC_WORLD";
  let target = "";
  // A game-form skin pack alone is the whole source; beside other parts it is staged on its own.
  if (gameSkinPackFolder(project) !== null && skinPackFolderBeside(project) === null) return SKIN_PACK_TARGET;

  if (
    (!initial?.hasMcWorldFormat &&
      !analysis.hasContent &&
      (analysis.isAddonPack || packType === PackType.WORLD)) ||
    initial?.hasMcTemplateFormat
  ) {
    target = "Content/world_template/";
  }
  if (!analysis.hasContent && ((analysis.isAddonPack && !inWorld) || initial?.hasMcWorldFormat)) {
    target = "Content/";
  }
  if (!analysis.isAddonPack && !analysis.isTexturePack) return target;

  const bpOnly = analysis.hasBehaviorPack && !analysis.hasResourcePack;
  const rpOnly = analysis.hasResourcePack && !analysis.hasBehaviorPack;
  // The folder a nested pack is moved up from, by the copy itself, into its kind folder.
  const packsBase = inWorld ? "Content/world_template/" : "Content/";
  const bp = () =>
    isNested(initial?.mcAddonBPFolderName)
      ? packsBase
      : packFolder(
          packKindFolder(container ?? "ADDON", "behaviorPack"),
          initial?.isFlatAddonBp,
          analysis.behaviorPack?.folderName,
        );
  const rp = (folder: string, nestedBase = packsBase) =>
    isNested(initial?.mcAddonRPFolderName)
      ? nestedBase
      : packFolder(folder, initial?.isFlatAddonRp, analysis.resourcePack?.folderName);
  const intoWorld = () => {
    if (!inWorld) return;
    if (bpOnly) target = bp();
    else if (rpOnly) target = rp(packKindFolder(container, "resourcePack"));
  };
  switch (type) {
    case "WORLD":
    case "DYNAMIC_WORLD":
      intoWorld();
      break;
    case "TEXTURE":
      // A behaviour pack taken through the texture dialog is the world's, as the merge recorded it.
      if (analysis.isAddonPack && !analysis.isTexturePack) intoWorld();
      else target = textureTarget(project, kind) ?? target;
      break;
    case "NORMAL":
    case "ADDON":
      if (bpOnly) target = bp();
      else if (rpOnly && !analysis.hasContent) {
        // The general dialog takes a lone resource pack as the project's texture pack.
        target =
          type === "ADDON"
            ? rp(packKindFolder(container ?? "ADDON", "resourcePack"))
            : rp("Content/resource_packs", "Content/");
      }
      break;
    default:
      break;
  }
  return target;
}

/** The absolute target folder, or null when the relative target would leave `out/`. */
function targetFolder(project: Project, target: string): string | null {
  const base = project.paths.basePath;
  const plain = target.split("/").every((piece) => piece === "" || piece === ".");
  return plain ? joinPath(base, STAGING_DIR) : stagingSubfolder(base, target);
}

/**
 * Copies the project's source into its staging folder with the native unzip
 * or folder-copy command, through the shell it is handed (the global shell
 * when none is). Resolves once the command answered anything but false;
 * rejects with a `RunError` saying why nothing was copied.
 */
export async function copyIntoStaging(
  project: Project,
  type: ImportModalType,
  kind: CopyKind,
  unpacked: Uint8Array | null = null,
  shell: Pick<StoreShell, "isDesktopShell" | "files" | "invoke"> = ports.shell(),
): Promise<void> {
  const tag = TAG[kind];
  if (kind === "clone" && !shell.isDesktopShell())
    throw new RunError("No folder is copied outside the desktop shell");
  let source = project.paths?.fileOrFolderPath;
  if (!source) {
    void LogManager.debug(`${tag} No main file path specified`);
    throw new RunError("No main file path specified");
  }
  const analysis = project.packAnalysis;
  if (!analysis || !project.paths.basePath) throw new RunError("The project has no analysis or no folder");

  const relative = stagingTarget(project, type, kind);
  const target = targetFolder(project, relative);
  if (!target) {
    // The folder comes from names inside the source: never let it point outside `out/`.
    void LogManager.error(`${tag} Target folder outside the staging folder`, relative);
    throw new RunError(`Target folder outside the staging folder: ${relative}`);
  }
  const call: CommandInvoker = (command, args) => shell.invoke(command, args);
  let answer: unknown;
  try {
    if (!(await shell.files.exists(target))) await shell.files.mkdir(target, { recursive: true });
    if (kind === "unzip" && unpacked) {
      // The analysis read the nested packs as folders: extract that form, not the file as chosen.
      source = joinPath(project.paths.basePath, UNPACKED_ARCHIVE);
      await shell.files.writeFile(source, unpacked);
    }
    const beside = skinPackFolderBeside(project);
    const packs = packsBesideWorld(project);
    if (beside) answer = await copyFolderBeside(project, kind, source, beside, SKIN_PACK_TARGET, shell, call);
    for (const pack of packs) {
      if (answer === false) break;
      answer = await copyFolderBeside(project, kind, source, pack.folder, pack.target, shell, call);
    }
    if (answer !== false) {
      answer = await copySource(project, kind, source, target, call, {
        deleteFile: kind === "unzip" && unpacked !== null,
        excludedFolders: [...(beside ? [beside] : []), ...packs.map((pack) => pack.folder)],
      });
    }
  } catch (error) {
    void LogManager.debug(
      kind === "clone" ? "|CLONE| Error copying folder:" : "|UNZIP| Error decompressing zip file:",
      error,
    );
    throw new RunError(kind === "clone" ? "Error copying folder" : "Error decompressing zip file", {
      cause: error,
    });
  }
  if (answer === false) throw new RunError(`The ${kind === "clone" ? "folder copy" : "extraction"} failed`);
}

/** The native command that copies the source, less `excludedFolders`, into `target`. */
async function copySource(
  project: Project,
  kind: CopyKind,
  source: string,
  target: string,
  call: CommandInvoker,
  { deleteFile, excludedFolders }: { deleteFile: boolean; excludedFolders: string[] },
): Promise<unknown> {
  const analysis = project.packAnalysis;
  // A skin pack deeper in the source that is all of it: its own folder is what is staged.
  const alone = excludedFolders.length > 0 ? null : gameSkinPackFolder(project);
  let pathToReplace = analysis?.pathToReplace ?? null;
  if (alone && kind === "clone") [source, pathToReplace] = [joinPath(source, alone), null];
  else if (alone) pathToReplace = `${alone}/`;
  const wrapper = project.initialAnalyzeResult?.worldWrapper ?? "";
  if (!alone && kind === "clone" && wrapper && pathToReplace === wrapper) {
    // The folder copy cuts a prefix from each entry's own name, never a path: copy the world's folder itself.
    [source, pathToReplace] = [joinPath(source, wrapper), null];
    excludedFolders = excludedFolders.map((folder) =>
      folder.startsWith(wrapper) ? folder.slice(wrapper.length) : folder,
    );
  }
  // A pack beside the world is staged by a copy of its own: the copy moves nothing of it.
  const copiedApart = new Set(packsBesideWorld(project).map((pack) => pack.folder));
  const own = (folder: string | undefined) => (folder && !copiedApart.has(folder) ? folder : "");
  const bpFolderName = own(project.initialAnalyzeResult?.mcAddonBPFolderName);
  const rpFolderName = own(project.initialAnalyzeResult?.mcAddonRPFolderName);
  // Both packs of an add-on, or any pack deeper in the source, go to their kind folders.
  const mapped = (bpFolderName && rpFolderName) || isNested(bpFolderName) || isNested(rpFolderName);
  const names = mapped ? { bpFolderName, rpFolderName } : {};
  const excluded = excludedFolders.length > 0 ? { excludedFolders } : {};
  if (kind === "clone") {
    return copyFolder({ sourcePath: source, targetPath: target, pathToReplace, ...names, ...excluded }, call);
  }
  if (mapped) {
    return decompressAddonZipFile(
      {
        filePath: source,
        fileTargetPath: target,
        deleteFile,
        pathToReplace,
        bpFolderName,
        rpFolderName,
        ...excluded,
      },
      call,
    );
  }
  return decompressZipFile(
    { filePath: source, fileTargetPath: target, deleteFile, pathToReplace, ...excluded },
    call,
  );
}

/**
 * Stages a folder of the source that sits beside other parts (a game-form
 * skin pack, a world's pack) at `relative` inside `out/`: the folder alone,
 * copied, or packed out of the archive and extracted. The command's answer.
 */
async function copyFolderBeside(
  project: Project,
  kind: CopyKind,
  source: string,
  folder: string,
  relative: string,
  shell: Pick<StoreShell, "files">,
  call: CommandInvoker,
): Promise<unknown> {
  const target = stagingSubfolder(project.paths.basePath, relative);
  if (!target) throw new RunError(`Target folder outside the staging folder: ${relative}`);
  if (!(await shell.files.exists(target))) await shell.files.mkdir(target, { recursive: true });
  if (kind === "clone") {
    return copyFolder(
      { sourcePath: joinPath(source, folder), targetPath: target, pathToReplace: null },
      call,
    );
  }
  const part = joinPath(project.paths.basePath, FOLDER_APART_ARCHIVE);
  await packArchivePart(source, `${folder}/`, [], part, call);
  return decompressZipFile(
    { filePath: part, fileTargetPath: target, deleteFile: true, pathToReplace: null },
    call,
  );
}
