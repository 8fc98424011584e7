import { packArchivePart } from "@/ipc/archive";
import type { ArchivePart, Art, Manifest, PackPart } from "@/model/types";
import type { FileStore } from "@/lib/ports";
import {
  namesByLanguageKey,
  standardLanguageForm,
  writeLanguageFiles,
  writeLanguagesJson,
  writtenTexts,
} from "./languageFiles";
import { filePath, folderPath, MANIFEST_FILE, safeEntryName, TEXTS_DIR } from "@/packaging/layout";
import { keepsInputIcon, PACK_ICON_FILE, saveIcon } from "./saveIcon";
import { progress, type WriterContext, type WriterShell } from "./writerResult";

/** "[<tag>] [<writer>] → <text>", the form of every failure line. */
export function tagged(tag: string, writer: string, text: string): string {
  return `[${tag}] [${writer}] → ${text}`;
}

/** The lines logged around one imported archive that is written and extracted. */
export interface PackedPartMessages {
  saving: string;
  saved: string;
  decompressing: string;
  decompressed: string;
  saveFailed: string;
  decompressFailed: string;
}

/**
 * The usual lines for the packed part `label` ("Resource Pack", "Map Pack")
 * of a writer; `failedName` is what the two failures call the file.
 */
export function packedPartMessages(
  writer: string,
  label: string,
  failedName = `${label} World File`,
): PackedPartMessages {
  return {
    saving: progress(writer, `Saving ${label} File [START]`),
    saved: progress(writer, `${label} File saved`),
    decompressing: progress(writer, `Decompressing ${label} File [START]`),
    decompressed: progress(writer, `${label} File decompressed`),
    saveFailed: tagged("saveFile", writer, `Failed to save the ${failedName}`),
    decompressFailed: tagged("decompressFile", writer, `Failed to decompress the ${failedName}`),
  };
}

/** The name of an imported part's archive while it is unpacked into its folder. */
const PART_ARCHIVE = "pack.zip";

/** Writes the imported archive to `archive`: bytes held in the page, or a part the native side packs from disk. */
async function writePartArchive(
  shell: WriterShell,
  file: File | ArchivePart,
  archive: string,
): Promise<void> {
  if (file instanceof Blob) {
    await shell.files.writeFile(archive, new Uint8Array(await file.arrayBuffer()));
    return;
  }
  await packArchivePart(file.archivePath, file.partPath, file.exclusions, archive, (command, args) =>
    shell.invoke(command, args),
  );
}

/**
 * Writes the imported archive into the folder and lets the shell extract it
 * there (and delete it), less `excludedFolders` (paths from the archive's
 * top); false when either failed, which is logged and flagged.
 */
export async function savePackedPart(
  file: File | ArchivePart,
  folder: string,
  messages: PackedPartMessages,
  context: WriterContext,
  excludedFolders: readonly string[] = [],
): Promise<boolean> {
  const { shell, addError, addInfo, setPackagingError } = context;
  addInfo(messages.saving);
  let archive: string;
  try {
    archive = filePath(
      folder,
      safeEntryName(file instanceof Blob ? file.name : PART_ARCHIVE, "Archive name"),
    );
    await writePartArchive(shell, file, archive);
  } catch (error) {
    addError(messages.saveFailed, error);
    setPackagingError(true);
    // Nothing was written, so there is nothing to extract.
    return false;
  }
  addInfo(messages.saved);
  addInfo(messages.decompressing);
  let extracted = false;
  let failure: unknown;
  try {
    extracted =
      (await shell.invoke<boolean>("decompress_zip_file", {
        filePath: archive,
        fileTargetPath: folder,
        deleteFile: true,
        ...(excludedFolders.length > 0 ? { excludedFolders: [...excludedFolders] } : {}),
      })) === true;
  } catch (error) {
    failure = error;
  }
  if (!extracted) {
    if (failure === undefined) addError(messages.decompressFailed);
    else addError(messages.decompressFailed, failure);
    setPackagingError(true);
    return false;
  }
  addInfo(messages.decompressed);
  return true;
}

/**
 * Whether the pack's folder holds a manifest, brought by its packed part or
 * the import's copy: a pack is imported with one, and a part cut from the
 * wrong place of its archive, or files staged elsewhere, leave the folder
 * without it, to be packaged as the few files the writer writes.
 */
async function holdsOwnManifest(context: WriterContext, folder: string): Promise<boolean> {
  return context.shell.files.exists(filePath(folder, MANIFEST_FILE)).catch(() => false);
}

/** What each of a group's steps returned; `null` for a step that threw (already logged). */
export async function settleSteps(
  steps: readonly Promise<boolean>[],
  onUnexpected: (reason: unknown) => void,
): Promise<(boolean | null)[]> {
  const settled = await Promise.allSettled(steps);
  return settled.map((result) => {
    if (result.status === "fulfilled") return result.value;
    onUnexpected(result.reason);
    return null;
  });
}

export type PackLabel = "Resource Pack" | "Behavior Pack";

/** How one writer writes its resource pack or its behaviour pack. */
export interface PackGroupKind {
  writer: string;
  label: PackLabel;
  file: PackedPartMessages;
  /** The text of the pack's "manifest.json". */
  manifestText(stored: Manifest): string;
  /** Whether a progress line follows the manifest. */
  manifestSaved: boolean;
  /** Text after "Failed to check if the … lang folder exists". */
  checkSuffix: string;
  /** Text after "Failed to save the … lang file". */
  fileSuffix: string;
  /** Whether `texts/` is made with its parents. */
  textsWithParents: boolean;
  /** Progress lines logged before and after the icon, manifest and texts steps. */
  stepsBanner?: string;
}

/**
 * The packed part first, then icon, manifest and texts at once. False when
 * the packed part failed or a step ended with an unexpected error; a step that
 * returned false has already logged and flagged what it missed.
 */
export async function savePackGroup(
  kind: PackGroupKind,
  pack: PackPart,
  folder: string,
  icon: Art | null,
  context: WriterContext,
): Promise<boolean> {
  const filesSaved = pack.file ? await savePackedPart(pack.file, folder, kind.file, context) : true;
  const step = (text: string) => progress(kind.writer, text);
  if (filesSaved && !context.unfinished && !(await holdsOwnManifest(context, folder))) {
    // Nothing is written into it: a manifest written here would pass the next run's look.
    context.addError(
      tagged(
        "saveFile",
        kind.writer,
        `The ${kind.label}'s own files are missing, not even its manifest is staged`,
      ),
    );
    context.setPackagingError(true);
    return false;
  }
  if (kind.stepsBanner) context.addInfo(step(`${kind.stepsBanner} [START]`));
  const results = await settleSteps(
    [
      saveIconStep(kind, icon, folder, context),
      saveManifestStep(kind, pack.manifest, folder, context),
      saveTextsStep(kind, pack, folder, context),
    ],
    (reason) => context.addError(step(`Unexpected error while saving the ${kind.label} Files | `), reason),
  );
  if (kind.stepsBanner) context.addInfo(step(kind.stepsBanner));
  return filesSaved && !results.includes(null);
}

async function saveIconStep(kind: PackGroupKind, icon: Art | null, folder: string, context: WriterContext) {
  context.addInfo(progress(kind.writer, `Saving ${kind.label} Icon [START] `));
  let saved = true;
  const target = filePath(folder, PACK_ICON_FILE);
  if (icon) {
    saved = await saveIcon(context, icon, target, { writer: kind.writer });
  } else if (await keepsInputIcon(context, target, kind.writer)) {
    saved = true;
  } else if (!context.unfinished) {
    context.addError(tagged("saveIcon", kind.writer, `Failed to save the ${kind.label} Icon`));
    context.setPackagingError(true);
    saved = false;
  }
  context.addInfo(progress(kind.writer, `Saving ${kind.label} Icon`));
  return saved;
}

async function saveManifestStep(
  kind: PackGroupKind,
  manifest: Manifest,
  folder: string,
  context: WriterContext,
) {
  context.addInfo(progress(kind.writer, `Saving ${kind.label} Manifest [START]`));
  const text = kind.manifestText(manifest);
  let saved = true;
  try {
    await context.shell.files.writeTextFile(filePath(folder, "manifest.json"), text);
  } catch {
    // A failed write is reported in an unfinished package too: only missing data is skipped.
    saved = false;
    context.addError(tagged("saveManifest", kind.writer, `Failed to save the ${kind.label} Manifest`));
    context.setPackagingError(true);
  }
  if (kind.manifestSaved) context.addInfo(progress(kind.writer, `${kind.label} Manifest saved`));
  return saved;
}

/** Makes sure the folder exists; a failed check is handed to `onCheckFailed` and counts as missing. */
export async function ensureTextsFolder(
  files: FileStore,
  textsFolder: string,
  recursive: boolean,
  onCheckFailed: (error: unknown) => void,
): Promise<void> {
  let present: boolean;
  try {
    present = await files.exists(textsFolder);
  } catch (error) {
    onCheckFailed(error);
    present = false;
  }
  if (!present) await files.mkdir(textsFolder, { recursive });
}

async function saveTextsStep(kind: PackGroupKind, pack: PackPart, folder: string, context: WriterContext) {
  const { addError, addInfo, setPackagingError } = context;
  const files = context.shell.files;
  const textsFolder = folderPath(folder, TEXTS_DIR);
  const fail = (text: string, error?: unknown) => {
    const message = tagged("saveLang", kind.writer, text);
    if (error === undefined) addError(message);
    else addError(message, error);
    setPackagingError(true);
  };
  addInfo(progress(kind.writer, `Saving ${kind.label} Lang Files [START] `));
  await ensureTextsFolder(files, textsFolder, kind.textsWithParents, (error) =>
    fail(`Failed to check if the ${kind.label} lang folder exists${kind.checkSuffix}`, error),
  );
  const texts = writtenTexts(pack.texts, namesByLanguageKey(pack.manifest));
  await writeLanguageFiles(context.shell, textsFolder, texts, standardLanguageForm, (_text, error) =>
    fail(`Failed to save the ${kind.label} lang file${kind.fileSuffix}`, error),
  );
  try {
    await writeLanguagesJson(files, textsFolder, texts);
  } catch {
    fail(`Failed to save the ${kind.label} languages.json file`);
  }
  addInfo(progress(kind.writer, `Saving ${kind.label} Lang File`));
  return true;
}
