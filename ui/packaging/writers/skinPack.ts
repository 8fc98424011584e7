import { loadImage } from "@/lib/image";
import { joinPath } from "@/model/paths";
import {
  buildSkinsJson,
  cleanUnusedPixels,
  formatLocalizationSkinName,
  keepsOwnTexture,
  skinFileNames,
  skinsJsonEntry,
  type SkinFileNames,
} from "@/lib/skins";
import type { CheckResult, Manifest, PackText, Project, Skin, SkinPack } from "@/model/types";
import { ports, type FileStore } from "@/lib/ports";
import { clearUnnecesaryDirectories } from "./clearUnnecesaryDirectories";
import { langLine, type LangLineEdit } from "@/lib/langFile";
import {
  skinLanguageForm,
  writeLanguageFiles,
  writeLanguagesJson,
  writtenTexts,
  type LanguageForm,
} from "./languageFiles";
import {
  CONTENT_DIR,
  ensureFolder,
  filePath,
  folderPath,
  MARKETING_ART_DIR,
  safeEntryName,
  SKIN_PACK_DIR,
  stagingFolderPath,
  STORE_ART_DIR,
  TEXTS_DIR,
} from "@/packaging/layout";
import { writePairedManifest } from "./manifestUuids";
import { versionElementsAsNumbers } from "./manifestVersions";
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

const WRITER = "packageSkinPack";
const step = (text: string) => progress(WRITER, text);
const pathLine = (name: string, path: string) => `[${WRITER}] [${name}] → ${path}`;

/**
 * The manifest as the skin pack ships it; `uuids` is the header's and the
 * first module's. The stored manifest with the header's name, uuid and
 * version, the first module's version, type and uuid, and the format set;
 * every other member (a description, further modules, members the program
 * does not know) travels where the input had it.
 */
export function skinManifest(
  stored: Manifest,
  packName: string,
  uuids: readonly [string, string],
): Record<string, unknown> {
  const [first, ...rest] = stored.modules ?? [];
  return {
    ...stored,
    header: {
      ...stored.header,
      name: `skinpack.${packName}`,
      uuid: uuids[0],
      version: versionElementsAsNumbers(stored.header.version, "header.version"),
    },
    modules: [
      {
        ...first,
        version: versionElementsAsNumbers(first?.version, "modules[0].version"),
        type: "skin_pack",
        uuid: uuids[1],
      },
      ...rest,
    ],
    // The game reads skin packs with format 1, whatever the project holds.
    format_version: 1,
    metadata: stored.metadata,
  };
}

interface SkinFolders {
  content: string;
  texts: string;
}

/** Writes the project's skin pack into `Content/skin_pack/`; `packName` names it in the game. */
export async function packageSkinPack(
  project: Project | null,
  addError: LogWriter,
  addInfo: LogWriter,
  packName: string,
  setPackagingError: PackagingErrorSetter,
  unfinished = false,
  shell: WriterShell = ports.shell(),
): Promise<CheckResult> {
  const pack = project?.skinPack;
  if (!shell.isDesktopShell() || !project || !pack) {
    addError(step("Project or Skin Pack is null"));
    return writerFailure("Project or Skin Pack is null");
  }
  const context: WriterContext = { shell, addError, addInfo, setPackagingError, unfinished };

  const appData = await shell.appDataDir();
  const out = stagingFolderPath(appData, project.uuid);
  const folders: SkinFolders = {
    content: folderPath(out, CONTENT_DIR, SKIN_PACK_DIR),
    texts: folderPath(out, CONTENT_DIR, SKIN_PACK_DIR, TEXTS_DIR),
  };
  const marketingArt = folderPath(out, MARKETING_ART_DIR);
  const storeArt = folderPath(out, STORE_ART_DIR);
  addInfo(pathLine("appDataDirPath", appData));
  addInfo(pathLine("defaultProjectPath", out));
  addInfo(pathLine("defaultSkinContentPath", folders.content));
  addInfo(pathLine("defaultSkinTextsPath", folders.texts));
  addInfo(pathLine("defaultMarketingArtPath", marketingArt));
  addInfo(pathLine("defaultStoreArtPath", storeArt));

  addInfo(step("Creating Skin Pack Directories [START]"));
  addInfo(pathLine("exists", String(await ensureFolder(shell.files, out))));
  addInfo(pathLine("created defaultProjectPath", out));
  const prepared: [string, string][] = [
    ["defaultSkinContentPath", folders.content],
    ["defaultMarketingArtPath", marketingArt],
    ["defaultStoreArtPath", storeArt],
    ["defaultSkinTextsPath", folders.texts],
  ];
  for (const [name, path] of prepared) {
    await ensureFolder(shell.files, path);
    addInfo(pathLine(`created ${name}`, path));
  }

  const steps: [string, string, string, () => Promise<boolean>][] = [
    [
      "Saving skin files",
      "Saved skin files",
      "pack.errors.packaging.failedToSaveSkinFiles",
      () => saveSkinFiles(pack, folders.content, context),
    ],
    [
      "Saving skin JSON",
      "Saved skin JSON",
      "pack.errors.packaging.failedToSaveSkinJSON",
      () => saveSkinsJson(pack, packName, folders.content, context),
    ],
    [
      "Saving skin manifest JSON",
      "Saving skin manifest JSON",
      "pack.errors.packaging.failedToSaveSkinManifestJSON",
      () => saveManifest(pack.manifest, packName, folders.content, context),
    ],
    [
      "Saving skin texts",
      "Saving skin texts",
      "pack.errors.packaging.failedToSaveSkinTexts",
      () => saveTexts(pack, packName, folders.texts, context),
    ],
  ];
  for (const [start, end, failureKey, run] of steps) {
    addInfo(step(`${start} [START]`));
    const saved = await run();
    addInfo(step(end));
    if (!saved && !unfinished) return writerFailure(failureKey);
  }

  await clearUnnecesaryDirectories(out, setPackagingError, addError, addInfo, shell.files);
  return { ...WRITER_SUCCESS };
}

/**
 * The failure of a step: logged and flagged, in an unfinished package too
 * (there the writer goes on), since a file that failed to be written is no
 * missing data.
 */
function stepFailed(context: WriterContext, message: string, error: unknown): false {
  context.addError(message, error);
  context.setPackagingError(true);
  return false;
}

/** A texture path of `skins.json` as the path of a file inside the skin folder; null when it would leave it. */
function skinFolderFile(folder: string, texture: unknown): string | null {
  if (typeof texture !== "string" || texture === "") return null;
  const pieces = texture.split("/");
  if (pieces.some((piece) => piece === "" || piece === "." || piece === "..") || texture.includes("\\")) {
    return null;
  }
  return joinPath(folder, ...pieces.map((piece) => safeEntryName(piece, "Skin texture")));
}

/**
 * One skin's texture with the pixels the game does not use cleared, as PNG;
 * a texture drawn for a geometry of the pack's own, as it is. Throws on failure.
 */
async function saveSkinFile(
  files: FileStore,
  skin: Skin,
  fileName: string,
  folder: string,
  is64: boolean,
): Promise<void> {
  if (!skin.file) throw new Error("The skin's image was never loaded");
  if (keepsOwnTexture(skin)) {
    const target = skinFolderFile(folder, skin.entry?.texture);
    if (!target)
      throw new Error(`The skin's texture is no file of the skin pack: ${String(skin.entry?.texture)}`);
    skin.file_path = target;
    await files.writeFile(target, new Uint8Array(await skin.file.arrayBuffer()));
    return;
  }
  const image = await loadImage(skin.file);
  let raster;
  try {
    raster = cleanUnusedPixels(image, skin.model === "slim", is64);
  } finally {
    // loadImage hands its object address to us.
    if (image.src.startsWith("blob:")) URL.revokeObjectURL(image.src);
  }
  const target = filePath(folder, safeEntryName(fileName, "Skin file name"));
  skin.file_path = target;
  if (!raster) throw new Error("Failed to convert canvas image to blob");
  let blob: Blob | null;
  try {
    blob = await raster.toBlob("image/png", 1);
  } finally {
    raster.release();
  }
  if (!blob) throw new Error("Failed to convert canvas image to blob");
  await files.writeFile(target, new Uint8Array(await blob.arrayBuffer()));
}

async function saveSkinFiles(pack: SkinPack, folder: string, context: WriterContext): Promise<boolean> {
  try {
    if (!Array.isArray(pack.skinList)) throw new TypeError("The skin list is not a list");
    const is64 = pack.skinResolution === "64x64";
    const names = skinFileNames(pack.skinList);
    // A skin that fails is reported and the others go on; "skins.json" names every skin.
    await Promise.all(
      pack.skinList.map((skin, index) =>
        saveSkinFile(context.shell.files, skin, names[index].file, folder, is64).catch((error: unknown) => {
          if (!skin.file && context.unfinished) return;
          context.addError(
            `[saveSkins] [${WRITER}] → Failed to save the skin file of "${skin.name}" | `,
            error,
          );
          context.setPackagingError(true);
        }),
      ),
    );
    await removeRenamedTextures(pack, names, folder, context);
    return true;
  } catch (error) {
    return stepFailed(context, `[saveSkins] [${WRITER}] → Failed to save skin files: `, error);
  }
}

/** Every text value of a `skins.json` entry: its texture, cape and any other file it names. */
function namedFiles(entries: readonly Record<string, unknown>[]): Set<string> {
  const named = new Set<string>();
  const visit = (value: unknown): void => {
    if (typeof value === "string") named.add(value);
    else if (Array.isArray(value)) value.forEach(visit);
    else if (typeof value === "object" && value !== null) Object.values(value).forEach(visit);
  };
  entries.forEach(visit);
  return named;
}

/**
 * An imported skin's texture that the writer wrote under a new name leaves
 * no copy under its old one: an unreferenced texture is an error to the
 * game's validator. A file another entry still names (a cape) stays.
 */
async function removeRenamedTextures(
  pack: SkinPack,
  names: readonly SkinFileNames[],
  folder: string,
  context: WriterContext,
): Promise<void> {
  const files = context.shell.files;
  const named = namedFiles(pack.skinList.map((skin, index) => skinsJsonEntry(skin, names[index])));
  for (const skin of pack.skinList) {
    const old = skin.entry?.texture;
    if (typeof old !== "string" || named.has(old)) continue;
    const path = skinFolderFile(folder, old);
    if (!path || path === skin.file_path) continue;
    try {
      if (await files.exists(path)) await files.remove(path);
    } catch (error) {
      context.addError(`[saveSkins] [${WRITER}] → Failed to remove the renamed texture ${old} | `, error);
      context.setPackagingError(true);
    }
  }
}

async function saveSkinsJson(
  pack: SkinPack,
  packName: string,
  folder: string,
  context: WriterContext,
): Promise<boolean> {
  try {
    const text = toPackageJson(buildSkinsJson(pack.skinList, packName, pack.skinsJSON));
    await context.shell.files.writeTextFile(filePath(folder, "skins.json"), text);
    return true;
  } catch (error) {
    return stepFailed(context, `[saveJSON] [${WRITER}] → Failed to save skin JSON | `, error);
  }
}

async function saveManifest(
  stored: Manifest,
  packName: string,
  folder: string,
  context: WriterContext,
): Promise<boolean> {
  try {
    await writePairedManifest(context.shell.files, stored, folder, (uuids) =>
      skinManifest(stored, packName, uuids),
    );
    return true;
  } catch (error) {
    return stepFailed(context, `[saveManifest] [${WRITER}] → Failed to save skin manifest JSON | `, error);
  }
}

const lastKeyPart = (key: string): string => key.slice(key.lastIndexOf(".") + 1);

/**
 * The texts with each skin named under the key its list gives it: the line the
 * editor keeps for the skin (its translation in the same place, keyed by the
 * skin's plain token) takes the new key, and a skin that has no line yet is
 * named by its display name, so that the game shows no bare key.
 */
export function textsWithSkinKeys(
  texts: readonly PackText[],
  skins: readonly Skin[],
  names: readonly SkinFileNames[],
): PackText[] {
  return texts.map((text) => {
    const translations = (text.translations ?? []).map((translation, index) => {
      const skin = skins[index];
      if (!skin || lastKeyPart(translation.key ?? "") !== formatLocalizationSkinName(skin.name)) {
        return translation;
      }
      return { ...translation, key: names[index].key };
    });
    const named = new Set(translations.map((translation) => lastKeyPart(translation.key ?? "")));
    skins.forEach((skin, index) => {
      if (!named.has(names[index].key)) translations.push({ key: names[index].key, value: skin.name.trim() });
    });
    return { ...text, translations };
  });
}

/**
 * The skin pack's language form: a new file in the skin form, or the pack's
 * own file edited in place, where the pack's name line and each skin's line
 * (found under the key the input gave it) take the keys and names the list
 * gives them, and every other line (capes, comments, keys of other packs)
 * travels as it is. A skin keeps each language's own name unless it was
 * renamed here.
 */
export function skinForm(pack: SkinPack, packName: string, names: readonly SkinFileNames[]): LanguageForm {
  const base = skinLanguageForm(packName);
  const inputKey = pack.skinsJSON?.localization_name ?? "";
  const valueIn = (text: PackText | undefined, key: string | undefined): string | undefined =>
    key === undefined ? undefined : text?.translations?.find((translation) => translation.key === key)?.value;
  return {
    create: (text) => base.create(textsWithSkinKeys([text], pack.skinList, names)[0]),
    edits: (text) => [
      {
        keys: [`skinpack.${packName}`],
        keyPrefix: "skinpack.",
        line: langLine(`skinpack.${packName}`, text.packName),
        whenMissing: "start",
      },
      ...pack.skinList.map((skin, index): LangLineEdit => {
        const key = `skin.${packName}.${names[index].key}`;
        const old = skin.entry ? `skin.${inputKey}.${skin.entry.localization_name}` : undefined;
        const own = valueIn(text, old);
        // The import named the skin by the first text; a different name now is the creator's rename.
        const renamed = (valueIn(pack.texts[0], old) ?? "").trim() !== skin.name.trim();
        const value = own !== undefined && !renamed ? own : skin.name.trim();
        return { keys: old ? [old, key] : [key], line: langLine(key, value), whenMissing: "end" };
      }),
    ],
  };
}

async function saveTexts(
  pack: SkinPack,
  packName: string,
  folder: string,
  context: WriterContext,
): Promise<boolean> {
  const { addError, addInfo, setPackagingError } = context;
  const files = context.shell.files;
  const failed = (message: string, error: unknown) => {
    addError(message, error);
    setPackagingError(true);
  };
  try {
    addInfo(step("Saving Skin Pack Lang Files [START] "));
    let present = false;
    try {
      present = await files.exists(folder);
    } catch (error) {
      addError(`[saveLang] [${WRITER}] → Failed to check if the Skin Pack lang folder exists | `, error);
    }
    if (!present) await files.mkdir(folder, { recursive: true });
    const form = skinForm(pack, packName, skinFileNames(pack.skinList));
    // The manifest names the pack "skinpack.<name>", a key of these files.
    const texts = writtenTexts(pack.texts, true);
    await writeLanguageFiles(context.shell, folder, texts, form, (_text, error) =>
      failed(`[saveLang] [${WRITER}] → Failed to save the Skin Pack lang file | `, error),
    );
    try {
      await writeLanguagesJson(files, folder, texts);
    } catch (error) {
      failed(`[saveLang] [${WRITER}] → Failed to save the Skin Pack languages.json file`, error);
    }
    addInfo(step("Saving Skin Pack Lang File"));
    return true;
  } catch (error) {
    return stepFailed(context, `[saveLang] [${WRITER}] → Failed to save skin texts: `, error);
  }
}
