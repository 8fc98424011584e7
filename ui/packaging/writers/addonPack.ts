import type { AddonPack, Art, CheckResult, Manifest, PackPart, Project } from "@/model/types";
import { joinPath } from "@/model/paths";
import { ports, type FileStore } from "@/lib/ports";
import { addonManifest } from "./addonManifest";
import { clearUnnecesaryDirectories } from "./clearUnnecesaryDirectories";
import { fillEmptyPackTexts } from "./languageFiles";
import {
  BEHAVIOR_PACKS_DIR,
  CONTENT_DIR,
  folderPath,
  MARKETING_ART_DIR,
  moveStagedFolder,
  packFolderPath,
  prepareFolders,
  RESOURCE_PACKS_DIR,
  safeEntryName,
  stagingFolderPath,
  STORE_ART_DIR,
} from "@/packaging/layout";
import { normalizeMapPackManifests } from "./mapPackManifests";
import { packedPartMessages, savePackGroup, type PackGroupKind, type PackLabel } from "./packGroup";
import { toPackageJson } from "./packageJson";
import {
  progress,
  WRITER_SUCCESS,
  writerFailure,
  type LogWriter,
  type PackagingErrorSetter,
  type WriterContext,
  type WriterShell,
} from "./writerResult";

const WRITER = "packageAddonPack";
const step = (text: string) => progress(WRITER, text);

function addonKind(
  label: PackLabel,
  shape: (stored: Manifest) => Record<string, unknown>,
  fields: Pick<PackGroupKind, "manifestSaved" | "fileSuffix" | "textsWithParents" | "stepsBanner">,
): PackGroupKind {
  return {
    writer: WRITER,
    label,
    file: packedPartMessages(WRITER, label),
    // Shaped from a copy: the project keeps its own manifest as it is.
    manifestText: (stored) => toPackageJson(shape(structuredClone(stored))),
    checkSuffix: " | ",
    ...fields,
  };
}

const RESOURCE = addonKind("Resource Pack", addonManifest, {
  manifestSaved: true,
  fileSuffix: " | ",
  textsWithParents: false,
});

const BEHAVIOR = addonKind("Behavior Pack", addonManifest, {
  manifestSaved: false,
  fileSuffix: "",
  textsWithParents: true,
  stepsBanner: "Saving Behavior Pack Icon, Manifest, and Languages",
});

/** Writes the project's add-on packs into `Content/resource_packs/` and `Content/behavior_packs/`. */
export async function packageAddonPack(
  project: Project | null,
  setPackagingError: PackagingErrorSetter,
  resourcePackIcon: Art | null,
  behaviorPackIcon: Art | null,
  addError: LogWriter,
  addInfo: LogWriter,
  unfinished = false,
  shell: WriterShell = ports.shell(),
): Promise<CheckResult> {
  if (!shell.isDesktopShell() || !project || !project.packAnalysis || (!project.addonPack && !unfinished)) {
    addError(step("Project or Addon Pack is null"));
    return writerFailure("Project or Addon Pack is null");
  }
  if (!project.addonPack) return writerFailure("common.addonPackNotFound", "error");
  const context: WriterContext = { shell, addError, addInfo, setPackagingError, unfinished };
  // An imported add-on may hold only one of its packs.
  const addon = project.addonPack as Partial<AddonPack>;
  const { resourcePack, behaviorPack } = addon;
  for (const pack of [resourcePack, behaviorPack]) {
    if (pack)
      pack.texts = fillEmptyPackTexts(
        pack.texts,
        pack.manifest.header.name,
        pack.manifest.header.description,
      );
  }

  addInfo(step("Creating Map Pack Directories [START]"));
  const out = stagingFolderPath(await shell.appDataDir(), project.uuid);
  if (resourcePack) await unwrapStagedPack(resourcePack, out, RESOURCE_PACKS_DIR, context);
  if (behaviorPack) await unwrapStagedPack(behaviorPack, out, BEHAVIOR_PACKS_DIR, context);
  const resourceFolder = resourcePack
    ? packFolderPath(out, RESOURCE_PACKS_DIR, resourcePack.folderName)
    : null;
  const behaviorFolder = behaviorPack
    ? packFolderPath(out, BEHAVIOR_PACKS_DIR, behaviorPack.folderName)
    : null;
  await prepareFolders(
    shell.files,
    [
      out,
      folderPath(out, CONTENT_DIR),
      resourceFolder,
      behaviorFolder,
      folderPath(out, MARKETING_ART_DIR),
      folderPath(out, STORE_ART_DIR),
    ].filter((path): path is string => path !== null),
  );
  addInfo(step("Creating Map Pack Directories"));

  addInfo(step("Fixing Map Pack Manifests [START]"));
  await normalizeMapPackManifests(addon);
  addInfo(step("Fixing Map Pack Manifests"));

  const resourceGroup =
    resourcePack && resourceFolder
      ? savePackGroup(RESOURCE, resourcePack, resourceFolder, resourcePackIcon, context)
      : Promise.resolve(true);
  const behaviorGroup = saveBehaviorGroup(behaviorPack, behaviorFolder, behaviorPackIcon, context);

  addInfo(step("Saving the Resource Pack Files [START] "));
  const resourceSaved = await resourceGroup;
  addInfo(step("Saved Resource Pack Files"));
  addInfo(step("Saving the Behavior Pack Files [START] "));
  const behaviorSaved = await behaviorGroup;
  addInfo(step("Saved Behavior Pack Files"));

  await clearUnnecesaryDirectories(out, setPackagingError, addError, addInfo, shell.files);
  if (!resourceSaved) {
    setPackagingError(true);
    return writerFailure("pack.errors.packaging.failedToSaveResourcePackFile");
  }
  if (!behaviorSaved) {
    setPackagingError(true);
    return writerFailure("pack.errors.packaging.failedToSaveBehaviorPackFile");
  }
  return { ...WRITER_SUCCESS };
}

/**
 * An add-on whose packs sit in a wrapper folder ("Wrap/MyBP/") is staged at
 * `<packs>/Wrap/MyBP/`, but the game reads packs only directly under the
 * packs folder: the staged pack is moved up to `<packs>/MyBP/` and named so.
 * A name with an unsafe segment is left for the folder check to refuse.
 */
async function unwrapStagedPack(
  pack: PackPart,
  out: string,
  packs: string,
  context: WriterContext,
): Promise<void> {
  const segments = (pack.folderName ?? "").replace(/[/\\]+$/, "").split(/[/\\]/);
  if (segments.length < 2) return;
  try {
    segments.forEach((segment) => safeEntryName(segment, "Pack folder name"));
  } catch {
    return;
  }
  const name = segments[segments.length - 1];
  const files = context.shell.files;
  const parent = joinPath(out, CONTENT_DIR, packs);
  const from = joinPath(parent, ...segments);
  const to = joinPath(parent, name);
  try {
    if (await moveStagedFolder(files, from, to)) {
      await removeEmptyFolders(files, parent, segments.slice(0, -1));
      context.addInfo(step(`Moved the imported pack folder ${segments.join("/")} to ${name}`));
    }
    pack.folderName = `${name}/`;
  } catch (error) {
    context.addError(`[saveFile] [${WRITER}] → Failed to move the imported pack folder | `, error);
    context.setPackagingError(true);
  }
}

/** Removes the wrapper folders left empty, innermost first. */
async function removeEmptyFolders(
  files: FileStore,
  parent: string,
  wrappers: readonly string[],
): Promise<void> {
  for (let depth = wrappers.length; depth > 0; depth -= 1) {
    const folder = joinPath(parent, ...wrappers.slice(0, depth));
    if ((await files.readDir(folder)).length > 0) return;
    await files.remove(folder);
  }
}

async function saveBehaviorGroup(
  pack: PackPart | undefined,
  folder: string | null,
  icon: Art | null,
  context: WriterContext,
): Promise<boolean> {
  context.addInfo(step("Starting to save Behavior Pack File"));
  if (!pack || !folder) {
    context.addInfo(step("No Behavior Pack to save"));
    return true;
  }
  return savePackGroup(BEHAVIOR, pack, folder, icon, context);
}
