import type { AddonPack, Art, CheckResult, Manifest, PackPart, Project } from "@/store/model/types";
import { ports } from "@/store/ports";
import { addonBehaviorManifest, addonResourceManifest } from "./addonManifest";
import { clearUnnecesaryDirectories } from "./clearUnnecesaryDirectories";
import {
  fillEmptyPackTexts,
  standardLanguageForm,
  writeLanguageFiles,
  writeLanguagesJson,
} from "./languageFiles";
import {
  BEHAVIOR_PACKS_DIR,
  CONTENT_DIR,
  filePath,
  folderPath,
  MARKETING_ART_DIR,
  packFolderPath,
  prepareFolders,
  RESOURCE_PACKS_DIR,
  safeEntryName,
  stagingFolderPath,
  STORE_ART_DIR,
  TEXTS_DIR,
} from "./layout";
import { normalizeMapPackManifests } from "./mapPackManifests";
import { toPackageJson } from "./packageJson";
import { PACK_ICON_FILE, saveIcon } from "./saveIcon";
import {
  progress,
  WRITER_SUCCESS,
  writerFailure,
  type LogWriter,
  type PackagingErrorSetter,
  type WriterContext,
} from "./writerResult";

const WRITER = "packageAddonPack";
const step = (text: string) => progress(WRITER, text);
const tagged = (tag: string, text: string) => `[${tag}] [${WRITER}] → ${text}`;

/** What differs between the resource-pack and the behaviour-pack group. */
interface PackKind {
  /** "Resource Pack" or "Behavior Pack", as the messages name it. */
  label: string;
  shape(stored: Manifest): Record<string, unknown>;
  /** Progress line after the manifest, if any. */
  manifestSaved?: string;
  /** Text after "Failed to check if the … lang folder exists". */
  checkSuffix: string;
  /** Text after "Failed to save the … lang file". */
  fileSuffix: string;
  /** Whether `texts/` is made with its parents. */
  textsWithParents: boolean;
}

const RESOURCE: PackKind = {
  label: "Resource Pack",
  shape: addonResourceManifest,
  manifestSaved: "Resource Pack Manifest saved",
  checkSuffix: " | ",
  fileSuffix: " | ",
  textsWithParents: false,
};

const BEHAVIOR: PackKind = {
  label: "Behavior Pack",
  shape: addonBehaviorManifest,
  checkSuffix: " | ",
  fileSuffix: "",
  textsWithParents: true,
};

/** Writes the project's add-on packs into `Content/resource_packs/` and `Content/behavior_packs/`. */
export async function packageAddonPack(
  project: Project | null,
  setPackagingError: PackagingErrorSetter,
  resourcePackIcon: Art | null,
  behaviorPackIcon: Art | null,
  addError: LogWriter,
  addInfo: LogWriter,
  unfinished = false,
): Promise<CheckResult> {
  const shell = ports.shell();
  if (!shell.isDesktopShell() || !project || !project.packAnalysis || (!project.addonPack && !unfinished)) {
    addError(step("Project or Addon Pack is null"));
    return writerFailure("Project or Addon Pack is null");
  }
  if (!project.addonPack) return writerFailure("common.addonPackNotFound", "error");
  const context: WriterContext = { addError, addInfo, setPackagingError, unfinished };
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
      ? saveGroup(RESOURCE, resourcePack, resourceFolder, resourcePackIcon, context)
      : Promise.resolve(true);
  const behaviorGroup = saveBehaviorGroup(behaviorPack, behaviorFolder, behaviorPackIcon, context);

  addInfo(step("Saving the Resource Pack Files [START] "));
  const resourceSaved = await resourceGroup;
  addInfo(step("Saved Resource Pack Files"));
  addInfo(step("Saving the Behavior Pack Files [START] "));
  const behaviorSaved = await behaviorGroup;
  addInfo(step("Saved Behavior Pack Files"));

  await clearUnnecesaryDirectories(out, setPackagingError, addError, addInfo);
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
  return saveGroup(BEHAVIOR, pack, folder, icon, context);
}

/** The packed part, then icon, manifest and texts at once; false when the group failed. */
async function saveGroup(
  kind: PackKind,
  pack: PackPart,
  folder: string,
  icon: Art | null,
  context: WriterContext,
): Promise<boolean> {
  const filesSaved = pack.file ? await savePackedPart(kind, pack.file, folder, context) : true;
  const isBehavior = kind === BEHAVIOR;
  if (isBehavior) context.addInfo(step("Saving Behavior Pack Icon, Manifest, and Languages [START]"));
  const steps = await Promise.allSettled([
    saveIconStep(kind, icon, folder, context),
    saveManifestStep(kind, pack.manifest, folder, context),
    saveTextsStep(kind, pack, folder, context),
  ]);
  if (isBehavior) context.addInfo(step("Saving Behavior Pack Icon, Manifest, and Languages"));
  let unexpected = false;
  for (const result of steps) {
    if (result.status === "fulfilled") continue;
    unexpected = true;
    context.addError(step(`Unexpected error while saving the ${kind.label} Files | `), result.reason);
  }
  return filesSaved && !unexpected;
}

/** Writes the imported archive into the folder and lets the shell extract it there (and delete it). */
async function savePackedPart(kind: PackKind, file: File, folder: string, context: WriterContext) {
  const { addError, addInfo, setPackagingError } = context;
  const shell = ports.shell();
  addInfo(step(`Saving ${kind.label} File [START]`));
  let archive: string;
  try {
    archive = filePath(folder, safeEntryName(file.name, "Archive name"));
    await shell.files.writeFile(archive, new Uint8Array(await file.arrayBuffer()));
  } catch (error) {
    addError(tagged("saveFile", `Failed to save the ${kind.label} World File`), error);
    setPackagingError(true);
    // Nothing was written, so there is nothing to extract.
    return false;
  }
  addInfo(step(`${kind.label} File saved`));
  addInfo(step(`Decompressing ${kind.label} File [START]`));
  let extracted = false;
  let failure: unknown;
  try {
    extracted =
      (await shell.invoke<boolean>("decompress_zip_file", {
        filePath: archive,
        fileTargetPath: folder,
        deleteFile: true,
      })) === true;
  } catch (error) {
    failure = error;
  }
  if (!extracted) {
    const message = tagged("decompressFile", `Failed to decompress the ${kind.label} World File`);
    if (failure === undefined) addError(message);
    else addError(message, failure);
    setPackagingError(true);
    return false;
  }
  addInfo(step(`${kind.label} File decompressed`));
  return true;
}

async function saveIconStep(kind: PackKind, icon: Art | null, folder: string, context: WriterContext) {
  context.addInfo(step(`Saving ${kind.label} Icon [START] `));
  let saved = true;
  if (icon) {
    saved = await saveIcon(context, icon, filePath(folder, PACK_ICON_FILE), { writer: WRITER });
  } else if (!context.unfinished) {
    context.addError(tagged("saveIcon", `Failed to save the ${kind.label} Icon`));
    context.setPackagingError(true);
    saved = false;
  }
  context.addInfo(step(`Saving ${kind.label} Icon`));
  return saved;
}

async function saveManifestStep(kind: PackKind, manifest: Manifest, folder: string, context: WriterContext) {
  context.addInfo(step(`Saving ${kind.label} Manifest [START]`));
  // Shaped from a copy: the project keeps its own manifest as it is.
  const text = toPackageJson(kind.shape(structuredClone(manifest)));
  let saved = true;
  try {
    await ports.shell().files.writeTextFile(filePath(folder, "manifest.json"), text);
  } catch {
    saved = false;
    if (!context.unfinished) {
      context.addError(tagged("saveManifest", `Failed to save the ${kind.label} Manifest`));
      context.setPackagingError(true);
    }
  }
  if (kind.manifestSaved) context.addInfo(step(kind.manifestSaved));
  return saved;
}

async function saveTextsStep(kind: PackKind, pack: PackPart, folder: string, context: WriterContext) {
  const { addError, addInfo, setPackagingError } = context;
  const files = ports.shell().files;
  const textsFolder = folderPath(folder, TEXTS_DIR);
  addInfo(step(`Saving ${kind.label} Lang Files [START] `));
  let present = true;
  try {
    present = await files.exists(textsFolder);
  } catch (error) {
    addError(
      tagged("saveLang", `Failed to check if the ${kind.label} lang folder exists${kind.checkSuffix}`),
      error,
    );
    setPackagingError(true);
    present = false;
  }
  if (!present) await files.mkdir(textsFolder, { recursive: kind.textsWithParents });
  await writeLanguageFiles(files, textsFolder, pack.texts, standardLanguageForm, (_text, error) => {
    addError(tagged("saveLang", `Failed to save the ${kind.label} lang file${kind.fileSuffix}`), error);
    setPackagingError(true);
  });
  try {
    await writeLanguagesJson(files, textsFolder, pack.texts);
  } catch {
    addError(tagged("saveLang", `Failed to save the ${kind.label} languages.json file`));
    setPackagingError(true);
  }
  addInfo(step(`Saving ${kind.label} Lang File`));
  return true;
}
