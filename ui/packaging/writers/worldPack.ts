import type { Art, CheckResult, PackPart, Project, WorldPack } from "@/model/types";
import { ports } from "@/lib/ports";
import { clearUnnecesaryDirectories } from "./clearUnnecesaryDirectories";
import {
  fillEmptyPackTexts,
  namesByLanguageKey,
  standardLanguageForm,
  writeLanguageFiles,
  writeLanguagesJson,
  writtenTexts,
} from "./languageFiles";
import {
  BEHAVIOR_PACKS_DIR,
  CONTENT_DIR,
  filePath,
  folderPath,
  MARKETING_ART_DIR,
  prepareFolders,
  RESOURCE_PACKS_DIR,
  stagingFolderPath,
  STORE_ART_DIR,
  TEXTS_DIR,
  WORLD_TEMPLATE_DIR,
  worldTemplatePackFolderPath,
} from "@/packaging/layout";
import { normalizeMapPackManifests } from "./mapPackManifests";
import {
  ensureTextsFolder,
  packedPartMessages,
  savePackedPart,
  savePackGroup,
  settleSteps,
  tagged,
  type PackGroupKind,
  type PackLabel,
} from "./packGroup";
import { toPackageJson } from "./packageJson";
import { saveWorldPackLists } from "./worldPackLists";
import { keepsInputIcon, saveIcon, WORLD_ICON_FILE } from "./saveIcon";
import {
  progress,
  WRITER_SUCCESS,
  writerFailure,
  type LogWriter,
  type PackagingErrorSetter,
  type WriterContext,
  type WriterShell,
} from "./writerResult";

export const LEVEL_NAME_FILE = "levelname.txt";

/**
 * The world's name as "levelname.txt" holds it: the game reads the file as
 * one line, so each line break of a name (a ".lang" value may hold some)
 * becomes a space, which shows the whole name; nothing else changes.
 */
export function levelNameLine(name: string): string {
  return name.replace(/\r\n|\r|\n/g, " ");
}

/** What tells the world writer and the dynamic-world writer apart. */
interface WorldVariant {
  writer: "packageWorldPack" | "packageDynamicWorldPack";
  /** The part as the "is null" failure names it. */
  part: "World Pack" | "Dynamic World Pack";
  notFound: string;
  group(project: Project): WorldPack | null;
  /**
   * The dynamic world logs its paths rather than the folders it creates,
   * counts a step that returned false as done, and prunes only after success.
   */
  dynamic: boolean;
}

interface WorldRun {
  variant: WorldVariant;
  context: WriterContext;
  group: WorldPack;
  world: PackPart;
  template: string;
}

const WORLD: WorldVariant = {
  writer: "packageWorldPack",
  part: "World Pack",
  notFound: "common.worldPackNotFound",
  group: (project) => project.worldPack,
  dynamic: false,
};

const DYNAMIC_WORLD: WorldVariant = {
  writer: "packageDynamicWorldPack",
  part: "Dynamic World Pack",
  notFound: "common.dynamicWorldPackNotFound",
  group: (project) => project.dynamicWorldPack,
  dynamic: true,
};

/** A pack inside the world template: its manifest is written whole, as the project holds it. */
function templatePackKind(variant: WorldVariant, label: PackLabel): PackGroupKind {
  const { writer, dynamic } = variant;
  const behavior = label === "Behavior Pack";
  const file = packedPartMessages(writer, label);
  if (behavior) {
    file.decompressing = progress(writer, "Behavior Pack File [START]");
    if (dynamic) file.saving = "Saving Behavior Pack File [START]";
  }
  return {
    writer,
    label,
    file,
    manifestText: (stored) => toPackageJson(stored),
    manifestSaved: !behavior,
    checkSuffix: behavior ? "" : " | ",
    fileSuffix: behavior && dynamic ? "" : " | ",
    textsWithParents: true,
  };
}

/** The arguments both world writers take, in the order the driver hands them over. */
type WorldWriter = (
  project: Project | null,
  setPackagingError: PackagingErrorSetter,
  worldIcon: Art | null,
  resourcePackIcon: Art | null,
  behaviorPackIcon: Art | null,
  addError: LogWriter,
  addInfo: LogWriter,
  unfinished?: boolean,
  shell?: WriterShell,
) => Promise<CheckResult>;

function worldWriter(variant: WorldVariant): WorldWriter {
  return (
    project,
    setPackagingError,
    worldIcon,
    resourcePackIcon,
    behaviorPackIcon,
    addError,
    addInfo,
    unfinished,
    shell = ports.shell(),
  ) =>
    packageWorldGroup(variant, project, worldIcon, resourcePackIcon, behaviorPackIcon, {
      shell,
      addError,
      addInfo,
      setPackagingError,
      unfinished: unfinished ?? false,
    });
}

/** Writes the project's world and the packs it carries into `Content/world_template/`. */
export const packageWorldPack: WorldWriter = worldWriter(WORLD);

/** Writes the project's dynamic world and the packs it carries into `Content/world_template/`. */
export const packageDynamicWorldPack: WorldWriter = worldWriter(DYNAMIC_WORLD);

async function packageWorldGroup(
  variant: WorldVariant,
  project: Project | null,
  worldIcon: Art | null,
  resourcePackIcon: Art | null,
  behaviorPackIcon: Art | null,
  context: WriterContext,
): Promise<CheckResult> {
  const { writer, dynamic } = variant;
  const { addError, addInfo, setPackagingError } = context;
  const step = (text: string) => progress(writer, text);
  const shell = context.shell;
  const group = project ? variant.group(project) : null;
  if (!shell.isDesktopShell() || !project || !project.packAnalysis || (!group && !context.unfinished)) {
    addError(step(`Project or ${variant.part} is null`));
    return writerFailure(`Project or ${variant.part} is null`);
  }
  if (!group?.world) return writerFailure(variant.notFound, "error");
  const { world, resourcePack, behaviorPack } = group;
  world.texts = fillEmptyPackTexts(
    world.texts,
    world.manifest.header.name,
    world.manifest.header.description,
  );

  const logPath = (name: string, path: string) => {
    if (dynamic) addInfo(`|PACKAGE| ${name}`, path);
    return path;
  };
  if (dynamic) addInfo("|PACKAGE| Dynamic World Pack", project.uuid);
  const out = logPath("Default Project Path", stagingFolderPath(await shell.appDataDir(), project.uuid));
  const content = logPath("Default World Content Path", folderPath(out, CONTENT_DIR));
  const template = logPath(
    "Default World Content Template Path",
    folderPath(out, CONTENT_DIR, WORLD_TEMPLATE_DIR),
  );
  const behaviorFolder = logPath(
    "Default Addon Behavior Pack Path",
    worldTemplatePackFolderPath(out, BEHAVIOR_PACKS_DIR, behaviorPack?.folderName),
  );
  const resourceFolder = logPath(
    "Default Addon Resource Pack Path",
    worldTemplatePackFolderPath(out, RESOURCE_PACKS_DIR, resourcePack?.folderName),
  );
  const marketing = logPath("Default Marketing Art Path", folderPath(out, MARKETING_ART_DIR));
  const store = logPath("Default Store Art Path", folderPath(out, STORE_ART_DIR));

  addInfo(step("Creating Map Pack Directories [START]"));
  // Each folder with the line logged when it had to be created.
  const folders: [string, string | null][] = [
    [out, "Created Project Directory"],
    [content, "Created World Content Directory"],
    [template, "Created World Content Template Directory"],
    ...(resourcePack ? [[resourceFolder, "Created Resource Pack Directory"] as [string, string]] : []),
    ...(behaviorPack ? [[behaviorFolder, "Created Behavior Pack Directory"] as [string, string]] : []),
    [marketing, "Created Marketing Art Directory"],
    [store, null],
  ];
  const existed = await prepareFolders(
    shell.files,
    folders.map(([path]) => path),
  );
  if (!dynamic) {
    folders.forEach(([, created], index) => {
      if (created && !existed[index]) addInfo(step(created));
    });
  }
  addInfo(step("Creating Map Pack Directories"));

  addInfo(step("Fixing Map Pack Manifests [START]"));
  await normalizeMapPackManifests(group);
  addInfo(step("Fixing Map Pack Manifests"));

  const run: WorldRun = { variant, context, group, world, template };
  // A dynamic world's packed part holds its packs' folders as they were imported: it lands
  // before the packs are written, so that it never puts back a manifest they have linked.
  const worldFilesSaved = await saveWorldFiles(run);
  const worldGroup = saveWorldGroup(run, worldIcon, worldFilesSaved);
  const resourceGroup = resourcePack
    ? savePackGroup(
        templatePackKind(variant, "Resource Pack"),
        resourcePack,
        resourceFolder,
        resourcePackIcon,
        context,
      )
    : Promise.resolve(true);
  const behaviorGroup = behaviorPack
    ? savePackGroup(
        templatePackKind(variant, "Behavior Pack"),
        behaviorPack,
        behaviorFolder,
        behaviorPackIcon,
        context,
      )
    : Promise.resolve(true);

  addInfo(step("Saving the World Files [START] "));
  const worldSaved = await worldGroup;
  addInfo(step("Saved World Files"));
  addInfo(step("Saving the Resource Pack Files [START] "));
  const resourceSaved = await resourceGroup;
  addInfo(step("Saved Resource Pack Files"));
  addInfo(step("Saving the Behavior Pack Files [START] "));
  const behaviorSaved = await behaviorGroup;
  addInfo(step("Saved Behavior Pack Files"));
  // Last, so that the lists attach exactly the packs the template holds once all are written.
  const listsSaved = await saveWorldPackLists(shell.files, template, group).then(
    () => true,
    (reason: unknown) => {
      addError(step("Unexpected error while saving the World Files | "), reason);
      return false;
    },
  );

  if (!dynamic || (worldSaved && listsSaved && resourceSaved && behaviorSaved)) {
    await clearUnnecesaryDirectories(out, setPackagingError, addError, addInfo, shell.files);
  }
  const failure = !(worldSaved && listsSaved)
    ? "pack.errors.packaging.failedToSaveWorldFile"
    : !resourceSaved
      ? "pack.errors.packaging.failedToSaveResourcePackFile"
      : !behaviorSaved
        ? "pack.errors.packaging.failedToSaveBehaviorPackFile"
        : null;
  if (failure === null) return { ...WRITER_SUCCESS };
  setPackagingError(true);
  return writerFailure(failure);
}

/** Extracts the world's packed part into the template folder. */
async function saveWorldFiles({ variant, context, world, template }: WorldRun): Promise<boolean> {
  const messages = packedPartMessages(variant.writer, "Map Pack", "Map Pack File");
  context.addInfo(messages.saving);
  // A world read from a folder has no packed part: the import copied its files already.
  return world.file ? savePackedPart(world.file, template, messages, context, world.excludedFolders) : true;
}

/** The world's icon, manifest and texts at once, over its extracted files. */
async function saveWorldGroup(run: WorldRun, icon: Art | null, filesSaved: boolean): Promise<boolean> {
  const { variant, context } = run;
  const { writer, dynamic } = variant;
  const step = (text: string) => progress(writer, text);
  const results = await settleSteps(
    [saveWorldIcon(run, icon), saveWorldManifest(run), saveWorldTexts(run)],
    (reason) => context.addError(step("Unexpected error while saving the World Files | "), reason),
  );
  // A world without its icon fails in both writers: the package must not lose it silently.
  if (dynamic) return filesSaved && !results.includes(null) && results[0] !== false;
  const allSaved = results.every((result) => result === true);
  context.addInfo(step("Files responses: "), results, allSaved);
  return filesSaved && allSaved;
}

async function saveWorldIcon(run: WorldRun, icon: Art | null): Promise<boolean> {
  const { variant, context, template } = run;
  const { writer, dynamic } = variant;
  const step = (text: string) => progress(writer, text);
  if (dynamic) context.addInfo(step("Saving World Icon [START] "));
  else context.addInfo(step("Saving World Icon [START] | "), icon);
  const target = filePath(template, WORLD_ICON_FILE);
  if (icon) {
    // A failed save is logged and flagged by saveIcon; the step still counts as done.
    await saveIcon(context, icon, target, {
      writer,
      failureSuffix: dynamic ? " | " : " | error:",
    });
  } else if (await keepsInputIcon(context, target, writer)) {
    // The world's own icon, brought by its packed part or the import's copy.
  } else if (!context.unfinished) {
    context.addError(tagged("saveIcon", writer, "Failed to save the World Icon"));
    context.setPackagingError(true);
    return false;
  }
  context.addInfo(step("World Icon saved"));
  return true;
}

async function saveWorldManifest(run: WorldRun): Promise<boolean> {
  const { variant, context, world, template } = run;
  const { writer } = variant;
  const files = context.shell.files;
  context.addInfo(progress(writer, "Saving Map Pack Manifest [START] "));
  try {
    await files.writeTextFile(filePath(template, "manifest.json"), toPackageJson(world.manifest));
  } catch {
    // A failed write is reported in an unfinished package too: only missing data is skipped.
    context.addError(tagged("saveManifest", writer, "Failed to save the Map Pack Manifest"));
    context.setPackagingError(true);
  }
  context.addInfo(progress(writer, "Map Pack Manifest saved"));
  return true;
}

async function saveWorldTexts(run: WorldRun): Promise<boolean> {
  const { variant, context, world, template } = run;
  const { writer, dynamic } = variant;
  const { addError, addInfo, setPackagingError, unfinished } = context;
  const files = context.shell.files;
  const textsFolder = folderPath(template, TEXTS_DIR);
  addInfo(
    progress(writer, dynamic ? "Saving Map Pack Lang Files [START] " : "Saving Map Pack Lang Files [START]"),
  );
  await ensureTextsFolder(files, textsFolder, true, (error) => {
    if (dynamic && unfinished) return;
    addError(tagged("saveLang", writer, "Failed to check if the Pack lang folder exists | "), error);
    setPackagingError(true);
  });
  const texts = writtenTexts(world.texts, namesByLanguageKey(world.manifest));
  await writeLanguageFiles(context.shell, textsFolder, texts, standardLanguageForm, (text, error) => {
    const name = `Failed to save the Map Pack ${text.packTextLanguage}.lang file${dynamic ? " | " : ""}`;
    addError(tagged("saveLang", writer, name), error);
    setPackagingError(true);
  });
  try {
    await writeLanguagesJson(files, textsFolder, texts);
  } catch {
    addError(tagged("saveLang", writer, "Failed to save the Map Pack languages.json file"));
    setPackagingError(true);
  }

  const levelNameFailed = () => {
    addError(tagged("saveLevel", writer, "Failed to save the Map Pack levelname.txt file"));
    setPackagingError(true);
  };
  // The first text in the list, which need not be the default one, kept as stored but on one line.
  const first = world.texts[0];
  const levelName = levelNameLine(first?.packName ?? "");
  if (levelName === "" && !unfinished) {
    levelNameFailed();
    return false;
  }
  try {
    await files.writeTextFile(filePath(template, LEVEL_NAME_FILE), levelName);
  } catch {
    levelNameFailed();
  }
  if (first) addInfo(progress(writer, "Saving Map Pack Lang File"));
  return true;
}
