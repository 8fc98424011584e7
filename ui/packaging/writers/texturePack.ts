import type { CheckResult, Manifest, PackPart, PackText, Project } from "@/model/types";
import { joinPath } from "@/model/paths";
import { ports } from "@/lib/ports";
import { clearUnnecesaryDirectories } from "./clearUnnecesaryDirectories";
import {
  fillEmptyPackTexts,
  textureLanguageForm,
  writeLanguageFiles,
  writeLanguagesJson,
  writtenTexts,
} from "./languageFiles";
import {
  CONTENT_DIR,
  filePath,
  folderPath,
  MARKETING_ART_DIR,
  moveStagedFolder,
  prepareFolders,
  RESOURCE_PACKS_DIR,
  safeEntryName,
  stagingFolderPath,
  STORE_ART_DIR,
  TEXTS_DIR,
} from "@/packaging/layout";
import { FALLBACK_ENGINE_VERSION, isValidVersion } from "./manifestValidity";
import { versionElementsAsNumbers } from "./manifestVersions";
import { keepsInputIcon, PACK_ICON_FILE, saveIcon } from "./saveIcon";
import { writePairedManifest } from "./manifestUuids";
import {
  progress,
  WRITER_SUCCESS,
  writerFailure,
  type LogWriter,
  type PackagingErrorSetter,
  type WriterContext,
  type WriterShell,
} from "./writerResult";

const WRITER = "packageTexturePack";
const step = (text: string) => progress(WRITER, text);

/**
 * The manifest as the texture pack ships it; `uuids` is the header's and the
 * first module's. It is the stored manifest with the members the writer owns
 * set (header name, description, uuid and versions, the first module's type
 * and uuid, the format) and every other member kept where the input had it:
 * `subpacks`, `settings`, `capabilities` and members the program does not know.
 */
export function textureManifest(stored: Manifest, uuids: readonly [string, string]): Record<string, unknown> {
  const [first, ...rest] = stored.modules ?? [];
  const seen = new Set<string>();
  const further = rest.filter((module) => {
    if (seen.has(module.uuid)) return false;
    seen.add(module.uuid);
    return true;
  });
  const format = stored.format_version as number | null | undefined;
  const written = format === undefined ? undefined : format === null || format <= 1 ? 2 : format;
  const engine = stored.header.min_engine_version;
  return {
    ...stored,
    header: {
      ...stored.header,
      name: "pack.name",
      uuid: uuids[0],
      version: versionElementsAsNumbers(stored.header.version, "header.version"),
      description: "pack.description",
      // Written as format 2 or later, the header needs an engine version.
      min_engine_version:
        written !== undefined && !isValidVersion(engine) ? [...FALLBACK_ENGINE_VERSION] : engine,
    },
    modules: [
      {
        ...first,
        version: versionElementsAsNumbers(first?.version, "module resources version"),
        type: "resources",
        uuid: uuids[1],
      },
      ...further.map((module) => ({
        ...module,
        version: versionElementsAsNumbers(module.version, `module ${module.type} version`),
      })),
    ],
    format_version: written,
    dependencies: [...(stored.dependencies ?? [])],
    metadata: stored.metadata,
  };
}

/** Writes the project's texture pack into `Content/resource_packs/<folderName>/`. */
export async function packageTexturePack(
  project: Project | null,
  addError: LogWriter,
  addInfo: LogWriter,
  folderName: string,
  setPackagingError: PackagingErrorSetter,
  unfinished = false,
  shell: WriterShell = ports.shell(),
): Promise<CheckResult> {
  const pack = project?.texturePack;
  if (!shell.isDesktopShell() || !project || !pack) {
    addError(step("Project or Texture Pack is null"));
    return writerFailure("Project or Texture Pack is null");
  }
  const context: WriterContext = { shell, addError, addInfo, setPackagingError, unfinished };
  const files = shell.files;
  const header = pack.manifest.header;
  pack.texts = fillEmptyPackTexts(pack.texts, header.name, header.description);

  addInfo(step("Creating TexturePack Directories [START]"));
  const out = stagingFolderPath(await shell.appDataDir(), project.uuid);
  const packName = safeEntryName(folderName, "Pack name");
  const content = folderPath(out, CONTENT_DIR, RESOURCE_PACKS_DIR, packName);
  const texts = folderPath(content, TEXTS_DIR);
  await adoptStagedPack(pack, out, packName, context);
  await prepareFolders(files, [
    out,
    content,
    folderPath(out, MARKETING_ART_DIR),
    folderPath(out, STORE_ART_DIR),
    texts,
  ]);

  const icon = project.arts.textureIcon;
  const iconTarget = filePath(content, PACK_ICON_FILE);
  const keptIcon = !icon && (await keepsInputIcon(context, iconTarget, WRITER));
  if (icon || (!keptIcon && !unfinished)) {
    addInfo(step("Saving Texture Icon [START] "));
    if (icon) {
      await saveIcon(context, icon, iconTarget, {
        writer: WRITER,
        flagMissingFile: !unfinished,
        createNew: true,
      });
    } else {
      addError(`[saveIcon] [${WRITER}] → Failed to save the Texture Icon`);
      setPackagingError(true);
    }
    addInfo(step("Texture Icon saved"));
  }
  addInfo(step("Creating TexturePack Directories"));

  addInfo(step("Saving TexturePack manifest JSON [START]"));
  const manifestSaved = await saveManifest(pack.manifest, content, context);
  addInfo(step("Saving TexturePack manifest JSON"));
  if (!manifestSaved && !unfinished)
    return writerFailure("pack.errors.packaging.failedToSaveSkinManifestJSON");

  addInfo(step("Saving TexturePack texts [START]"));
  // The manifest always names the pack "pack.name".
  const textsSaved = await saveTexts(writtenTexts(pack.texts, true), texts, context);
  addInfo(step("Saving TexturePack texts"));
  if (!textsSaved && !unfinished) return writerFailure("pack.errors.packaging.failedToSaveSkinTexts");

  await clearUnnecesaryDirectories(out, setPackagingError, addError, addInfo, files);
  return { ...WRITER_SUCCESS };
}

const STAGED_PACK_PREFIX = `${CONTENT_DIR}/${RESOURCE_PACKS_DIR}/`;

/** The folder name of an imported pack staged at `Content/resource_packs/<name>/`, else null. */
function stagedPackName(filePath: string | undefined): string | null {
  if (!filePath?.startsWith(STAGED_PACK_PREFIX)) return null;
  try {
    return safeEntryName(filePath.slice(STAGED_PACK_PREFIX.length).replace(/\/+$/, ""), "Staged pack folder");
  } catch {
    return null;
  }
}

/**
 * The import stages a pack under the name it had in the source, which may
 * differ from the formatted name the writer fills: the staged folder is moved
 * to that name, so that the package holds the textures and the new manifest
 * in one pack instead of two packs of the same uuid.
 */
async function adoptStagedPack(
  pack: PackPart,
  out: string,
  packName: string,
  context: WriterContext,
): Promise<void> {
  const staged = stagedPackName(pack.filePath);
  if (staged === null || staged === packName) return;
  const files = context.shell.files;
  const from = joinPath(out, CONTENT_DIR, RESOURCE_PACKS_DIR, staged);
  const to = joinPath(out, CONTENT_DIR, RESOURCE_PACKS_DIR, packName);
  try {
    if (!(await moveStagedFolder(files, from, to))) return;
    pack.filePath = `${STAGED_PACK_PREFIX}${packName}/`;
    context.addInfo(step(`Moved the imported Texture Pack folder to ${packName}`));
  } catch (error) {
    context.addError(`[saveFile] [${WRITER}] → Failed to move the imported Texture Pack folder | `, error);
    context.setPackagingError(true);
  }
}

async function saveManifest(stored: Manifest, folder: string, context: WriterContext): Promise<boolean> {
  try {
    await writePairedManifest(context.shell.files, stored, folder, (uuids) => textureManifest(stored, uuids));
    return true;
  } catch (error) {
    // A failed write counts in an unfinished package too: only missing data is skipped.
    context.addError(`[saveManifest] [${WRITER}] → Failed to save TexturePack manifest JSON | `, error);
    context.setPackagingError(true);
    return false;
  }
}

async function saveTexts(texts: PackText[], folder: string, context: WriterContext): Promise<boolean> {
  const { addError, addInfo, setPackagingError } = context;
  const failed = (message: string, error?: unknown) => {
    if (error === undefined) addError(message);
    else addError(message, error);
    setPackagingError(true);
  };
  const files = context.shell.files;
  try {
    addInfo(step("Saving TexturePack Lang Files [START] "));
    try {
      if (await files.exists(folder)) {
        addInfo(step("TexturePack lang folder already exists"));
      } else {
        try {
          await files.mkdir(folder, { recursive: true });
        } catch (error) {
          failed(`[saveLang] [${WRITER}] → Failed to create TexturePack lang folder`, error);
        }
        addInfo(step("Created TexturePack lang folder"));
      }
    } catch (error) {
      addError(`[saveLang] [${WRITER}] → Failed to check if the TexturePack lang folder exists | `, error);
    }
    addInfo(step("Saving TexturePack Lang Files "));
    await writeLanguageFiles(context.shell, folder, texts, textureLanguageForm, (_text, error) =>
      failed(`[saveLang] [${WRITER}] → Failed to save texture pack language file | `, error),
    );
    try {
      await writeLanguagesJson(files, folder, texts);
    } catch (error) {
      failed(`[saveLang] [${WRITER}] → Failed to save the TexturePack languages.json file`, error);
    }
    addInfo(step("Saving TexturePack Lang File"));
    return true;
  } catch (error) {
    failed(`[saveLang] [${WRITER}] → Failed to save TexturePack texts | `, error);
    return false;
  }
}
