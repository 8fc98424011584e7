// The source copied into the project's staging folder `out/`, then the art loaded from there.
import { errorChainText, isDiskFull, RunError } from "@/lib/error/RunError";
import { CreationType } from "@/model/enums";
import { getPackTypeFromAnalysis } from "@/model/packType";
import type { Project } from "@/model/types";
import { fixArts, type LoadedArts } from "../staging/fixArts";
import { unpackedArchiveBytes } from "../analysis/nestedPacks";
import { foldersLeftOut } from "../leftOutFolders";
import { copyIntoStaging, type CopyKind } from "../staging/stagingCopy";
import type { ImportRun } from "./importRun";
import { CLONING_TOAST_ID, IMPORT_MESSAGES, UNZIPPING_TOAST_ID } from "./messages";

const COPY_LINES: Record<CopyKind, { start?: string; failed: string }> = {
  unzip: { failed: "[unzipping] [unzipProject] → Error while unzipping pack" },
  clone: {
    start: "[DEBUG] [clone] [cloneFolderProject] → Cloning Project",
    failed: "[cloning] [cloneFolderProject] → Error while cloning pack",
  },
};

const FIX_ARTS_LINE = "[import] [importPack] →  Error while fixing arts | ";
const SAVE_LINE = "[import] [importPack] →  Error while saving project | ";

/** Copies the source into `out/`; the failure (logged) when not all of it was copied, else null. */
async function copy(run: ImportRun, project: Project, kind: CopyKind): Promise<{ error: unknown } | null> {
  const lines = COPY_LINES[kind];
  if (lines.start) run.log.debug(lines.start);
  try {
    await copyIntoStaging(project, run.type, kind, unpackedArchiveBytes(run.archive), run.host.shell);
    return null;
  } catch (error) {
    run.log.error(lines.failed, errorChainText(error));
    return { error };
  }
}

/** The copy's success, naming the folders of a pack that neither the copy nor the package carries. */
function withLeftOut(run: ImportRun, done: string): string {
  const folders = foldersLeftOut(run.sourceNames);
  if (folders.length === 0) return done;
  run.log.warn(
    `[import] [copySource] → Left out of the packs, never read by the game: ${folders.join(", ")}`,
  );
  const sentence = /[.!?]$/.test(done) ? done : `${done}.`;
  return `${sentence} ${run.host.t("common.leftOutOfPacks", { folders: folders.join(", ") })}`;
}

/** The copy's failure as the creator reads it: the step's own words and the command's reason. */
function copyStop(run: ImportRun, message: string, key: string, failed: { error: unknown }): RunError {
  const { t } = run.host;
  const reason = errorChainText(failed.error);
  const told = isDiskFull(failed.error)
    ? t("pack.errors.import.diskFull")
    : t("pack.errors.import.withReason", { message: t(key), reason });
  return new RunError(message, { userMessage: told, cause: failed.error });
}

function withLoadedArts(project: Project, loaded: LoadedArts | null): Project {
  if (!loaded) return project;
  return {
    ...project,
    arts: { ...project.arts, ...loaded.arts },
    skinPack: loaded.skinPack ?? project.skinPack,
  };
}

const loadArts = (run: ImportRun, project: Project) =>
  fixArts(project, run.flags, {
    shell: run.host.shell,
    log: run.log,
    importImageFile: (path) => run.host.importImageFile(path),
  });

/**
 * Copies the source into `out/` and loads the art. The project stays merged
 * and saved whatever fails here; the first step that failed stops the run.
 */
export async function copySource(run: ImportRun, installed: Project): Promise<void> {
  // A new import's type follows its analysis, whatever the merge made of it.
  const project =
    installed.creationType === CreationType.IMPORT
      ? { ...installed, packType: getPackTypeFromAnalysis(installed.packAnalysis) }
      : installed;
  run.project = project;
  // The progress toast goes whichever way the copy ends, so a failure never looks like work still running.
  const isFolder = run.analysis.isFolder;
  try {
    await (isFolder ? cloneFolderSource(run, project) : unzipSource(run, project));
  } finally {
    run.host.toasts.dismiss(isFolder ? CLONING_TOAST_ID : UNZIPPING_TOAST_ID);
  }
}

async function cloneFolderSource(run: ImportRun, project: Project): Promise<void> {
  const { host, log } = run;
  host.toasts.loading(host.t("common.clonningFolder"), CLONING_TOAST_ID);
  const cloneFailed = await copy(run, project, "clone");
  const [loaded, saved] = await Promise.allSettled([loadArts(run, project), host.saveProject(project)]);
  const savedProject = saved.status === "fulfilled" ? saved.value : null;
  run.project = withLoadedArts(savedProject ?? project, loaded.status === "fulfilled" ? loaded.value : null);
  if (loaded.status === "fulfilled" && loaded.value) run.skin = loaded.value.skin;
  if (cloneFailed) {
    run.markNotStaged();
    throw copyStop(run, "Error while cloning pack", IMPORT_MESSAGES.cloning, cloneFailed);
  }
  if (loaded.status === "rejected") {
    log.error(FIX_ARTS_LINE, loaded.reason);
    throw run.stop("Error while fixing arts", IMPORT_MESSAGES.fixArts, loaded.reason);
  }
  if (!savedProject) {
    log.error(SAVE_LINE, saved.status === "rejected" ? saved.reason : "not saved");
    throw run.stop("Error while saving project", IMPORT_MESSAGES.save);
  }
  host.toasts.success(withLeftOut(run, host.t("common.clonedFolder")));
}

async function unzipSource(run: ImportRun, project: Project): Promise<void> {
  const { host, log } = run;
  host.toasts.loading(host.t("common.unzippingFile"), UNZIPPING_TOAST_ID);
  const unzipFailed = await copy(run, project, "unzip");
  let loaded: LoadedArts | null;
  try {
    loaded = await loadArts(run, project);
  } catch (error) {
    log.error(FIX_ARTS_LINE, error);
    throw run.stop("Error while fixing arts", IMPORT_MESSAGES.fixArts, error);
  }
  run.project = withLoadedArts(project, loaded);
  if (loaded) run.skin = loaded.skin;
  let saved: Project | null = null;
  let saveError: unknown = "not saved";
  try {
    saved = await host.saveProject(run.project);
  } catch (error) {
    saveError = error;
  }
  if (!saved) {
    log.error(SAVE_LINE, saveError);
    throw run.stop("Error while saving project", IMPORT_MESSAGES.save);
  }
  run.project = saved;
  if (unzipFailed) {
    run.markNotStaged();
    throw copyStop(run, "Error while unzipping pack", IMPORT_MESSAGES.unzip, unzipFailed);
  }
  host.toasts.success(withLeftOut(run, host.t("common.unzippedFile")));
}
