// The packaging run, start to finish: checks, save dialog, author metadata,
// the writers of the pack type, the art files and the zip. It works on the
// values it is given and reaches the world through its host only.
import { errorChainText, isDiskFull, RunError, toldRunError } from "@/lib/error/RunError";
import { joinPath } from "@/model/paths";
import type { CheckResult, Project } from "@/model/types";
import { renameArts, saveAllArts, type ArtFilesRun, type SaveArtsOptions } from "@/packaging/art/artFiles";
import { clearOutFolders, withArtFilesForgotten } from "@/packaging/art/clearOutFolders";
import { fitWorldIcon, WORLD_ICON_SIZE_TEXT, type WorldIconSources } from "@/packaging/art/worldIcon";
import { CONTENT_DIR, WORLD_TEMPLATE_DIR } from "@/packaging/layout";
import { WORLD_ICON_FILE } from "@/packaging/writers/saveIcon";
import {
  checkProjectArts,
  checkProjectParts,
  checkResultText,
  getPartChecksInfo,
} from "@/packaging/checks/projectChecks";
import { fixProjectMetadata } from "@/packaging/writers/authorMetadata";
import { getPackName } from "@/packaging/writers/packName";
import {
  packageIcons,
  packWriters,
  writerPlan,
  type PackageIcons,
  type PackWriters,
} from "@/packaging/writers/writerPlan";
import { leaveOutForeignContent } from "@/packaging/zip/foreignContent";
import { zipStagingFolder } from "@/packaging/zip/zipStagingFolder";
import type { PackagingHost } from "./host";
import { PackagingRun, type PackagingFailure, type PackagingInput } from "./packagingRun";

/** The stages a run goes through; tests hand in their own. */
export interface PackagingStages {
  writers: PackWriters;
  saveAllArts(run: ArtFilesRun, options?: SaveArtsOptions): Promise<CheckResult>;
  renameArts(run: ArtFilesRun, name?: string): Promise<void>;
  /** Draws the key art as a world icon; the image helpers when absent. */
  drawWorldIcon?: WorldIconSources["fromKeyArt"];
}

export const PACKAGING_STAGES: PackagingStages = { writers: packWriters, saveAllArts, renameArts };

/** What a run leaves for the package page. */
export interface PackagingOutcome {
  /** The project as the run left it. */
  project: Project;
  /** What failed once files were being written; null when nothing did. */
  failure: PackagingFailure | null;
  /** Set once a zip was written: whether it is an unfinished package. */
  unfinished?: boolean;
}

/**
 * Packages the project into the zip the user picks. Never throws: a run that
 * stops tells the user why (a toast), raises the error flag, and returns what
 * the failure view shows.
 */
export async function runPackaging(
  input: PackagingInput,
  host: PackagingHost,
  stages: PackagingStages = PACKAGING_STAGES,
): Promise<PackagingOutcome> {
  host.toasts.dismissShown();
  const run = new PackagingRun(input, host);
  let stopped: unknown;
  try {
    await packageProject(run, stages);
  } catch (error) {
    stopped = error;
    run.log.error(`[packaging] [packageProject] → ${error instanceof Error ? error.message : String(error)}`);
    run.setPackagingError(true);
    const told = toldRunError(error);
    if (told?.userMessage !== undefined) host.toasts.error(told.userMessage, told.toastId);
    else host.toasts.error(stoppedText(run, error), "packaging-stopped");
  }
  const failure = await run.failure(stopped);
  const written = run.zipUnfinished === undefined ? {} : { unfinished: run.zipUnfinished };
  return { project: run.project, failure, ...written };
}

/** Writes the zip that a run held back, at the user's request; the failure as it then stands. */
export async function writeHeldPackage(
  input: PackagingInput & { failure: PackagingFailure },
  host: PackagingHost,
): Promise<PackagingOutcome> {
  const { failure } = input;
  const zipPath = failure.heldZipPath;
  const run = new PackagingRun(input, host);
  if (!zipPath || failure.savedZipPath) return { project: run.project, failure };
  try {
    const result = await finishPackaging(run, zipPath);
    if (result.success) {
      // The zip belongs to the failure view, not to a result view.
      run.report({ outputZipFile: null });
      return { project: run.project, failure: { ...failure, savedZipPath: zipPath } };
    }
    host.toasts.error(run.t(result.message ?? "common.unknownError"), "save-held-package-error");
  } catch (error) {
    run.log.error("[packaging] [saveHeldPackage] → Couldn't zip the package | ", error);
    host.toasts.error(stoppedText(run, error));
  }
  return { project: run.project, failure };
}

function stoppedText(run: PackagingRun, error: unknown): string {
  return run.t("pack.errors.packagingStopped", { reason: errorChainText(error) });
}

/** A failure worded for the user: logged by the run as `message`, shown as `userMessage`. */
function told(message: string, userMessage: string, toastId: string): RunError {
  return new RunError(message, { userMessage, toastId });
}

async function packageProject(run: PackagingRun, stages: PackagingStages): Promise<void> {
  const project = run.project;
  const artCheck = checkProjectArts(project);
  if (!artCheck.success && !run.unfinished) {
    const message = checkResultText(artCheck, run.t);
    throw told(`Found Error: ${message}`, message, "world-pack-error");
  }
  run.log.info(`[INFO] [check] [packageProject] → Starting Packaging Process with Type: ${project.packType}`);
  run.clearLog();
  await fitWorldIconOf(run, stages.drawWorldIcon);
  const name = getPackName(project);
  const icons = packageIcons(run.project);
  if (!icons) {
    run.log.warn(`[packaging] [packageProject] → Pack Type is not supported: ${project.packType}`);
    run.setPackagingError(true);
    return;
  }
  await handlePackaging(run, stages, name, icons);
}

/**
 * The world icon at the Marketplace's 800 × 450: one of another size is made
 * anew from the key art; without a key art a package refuses it, and an
 * unfinished one carries it and says so.
 */
async function fitWorldIconOf(run: PackagingRun, draw: WorldIconSources["fromKeyArt"]): Promise<void> {
  const readStaged = async () => {
    const staging = await run.stagingFolder();
    const path = staging && joinPath(staging, CONTENT_DIR, WORLD_TEMPLATE_DIR, WORLD_ICON_FILE);
    if (!path || !(await run.shell.files.exists(path))) return null;
    return { bytes: await run.shell.files.readFile(path), fileName: WORLD_ICON_FILE };
  };
  const fit = await fitWorldIcon(run.project, { readStaged, ...(draw ? { fromKeyArt: draw } : {}) });
  if (fit.kind === "fits") return;
  const values = { fileName: fit.fileName, size: fit.size, correctSize: WORLD_ICON_SIZE_TEXT };
  if (fit.kind === "remade") {
    run.log.warn(
      `[packaging] [fitWorldIcon] → The world icon ${fit.fileName} is ${fit.size}: made from the key art at ${WORLD_ICON_SIZE_TEXT}`,
    );
    run.update({ ...run.project, arts: { ...run.project.arts, worldIcon: fit.icon } });
    return;
  }
  const message = run.t("pack.errors.worldIconSize", values);
  if (!run.unfinished) throw told(`Found Error: ${message}`, message, "world-icon-error");
  run.log.error(`[saveIcon] [packageWorldPack] → ${message}`);
  run.setPackagingError(true);
}

function checkParts(run: PackagingRun): void {
  const type = run.project.packType;
  run.log.info(`[INFO] [packaging] [handlePackaging] → Checking ${type} Files and Forms`);
  const info = getPartChecksInfo(type);
  if (info) run.log.info(`[INFO] [check] [handlePackaging] → ${info}`);
  const result = checkProjectParts(run.project);
  if (!result) throw new RunError("[checkFiles] [handlePackaging] → Unknown Pack Type");
  run.log.info(`[INFO] [check] [handlePackaging] → Checking ${type} Files and Forms [END]`);
  if (result.success) return;
  const message = checkResultText(result, run.t);
  if (result.message === undefined) throw new RunError(message);
  throw told(message, message, `${type.toLowerCase()}-pack-error-check`);
}

async function handlePackaging(
  run: PackagingRun,
  stages: PackagingStages,
  name: string,
  icons: PackageIcons,
): Promise<void> {
  const type = run.project.packType;
  if (!run.unfinished) checkParts(run);

  run.log.info("[clear] [handlePackaging] → Clearing Out Folder [START]");
  const staged = run.project;
  run.update(withArtFilesForgotten(staged));
  await clearOutFolders(staged, run.shell);
  run.log.info("[clear] [handlePackaging] → Clearing Out Folder [END]");

  const zipPath = await getOutputFolder(run, name);
  if (!zipPath) return;
  run.writing = true;

  try {
    run.log.info("[create] [handlePackaging] → Fix Project Metadata [START]");
    run.update(fixProjectMetadata(run.project, run.authors));
    run.log.info("[create] [handlePackaging] → Fix Project Metadata [END]");
    run.report({ passedForPackaging: true });

    const last = await runWriters(run, stages.writers, name, icons);
    run.log.info("[INFO] [package] [handlePackaging] → Packaging Individual Pack [END]", last);
    if (!last.success) {
      const message = checkResultText(last, run.t);
      throw told(message, message, "individual-pack-error");
    }
    await packagePack(run, stages, name, zipPath, last);
  } catch (error) {
    run.log.error("[packaging] [handlePackaging] → Found Unknown Error while packaging | ", error);
    throw new RunError(`Error while packaging ${type} Pack`, { cause: error });
  }
}

/** The writers of the pack type in order; the last one's result. */
async function runWriters(
  run: PackagingRun,
  writers: PackWriters,
  name: string,
  icons: PackageIcons,
): Promise<CheckResult> {
  const plan = writerPlan(run.project, name);
  if (!plan) throw new RunError("[handlePackaging] [handlePackaging] → Unknown Pack Type");
  let last: CheckResult = { success: true };
  for (const step of plan) {
    last = await step.run(writers, {
      project: run.project,
      shell: run.shell,
      icons,
      addError: run.log.error,
      addInfo: run.log.info,
      setPackagingError: run.setPackagingError,
      unfinished: run.unfinished,
    });
    run.log.info(`[INFO] [package] [handlePackaging] → Packaging ${step.part} [END]`, last);
    if (last.success) continue;
    const message = checkResultText(last, run.t);
    if (step.stopsOnFailure) throw told(message, message, step.toastId);
    run.host.toasts.error(message, step.toastId);
  }
  return last;
}

/** Asks where the zip goes; undefined when cancelled or failed, which the user has been told. */
async function getOutputFolder(run: PackagingRun, name: string): Promise<string | undefined> {
  const shell = run.shell;
  try {
    if (!shell.isDesktopShell()) throw new Error("The save dialog needs the desktop shell");
    const defaultPath = joinPath(await shell.downloadDir(), `${name}.zip`);
    run.log.info("[packaging] [getOutputFolder] → Starting to get the output folder [START]", defaultPath);
    const path = await shell.saveDialog({
      defaultPath,
      filters: [{ name: "Zip File", extensions: ["zip"] }],
    });
    if (!path) throw new Error("[ERROR] [packaging] [getOutputFolder] → No Output Folder Selected");
    run.log.info("[packaging] [getOutputFolder] → Output Folder Selected", path);
    run.report({ packaging: true });
    return path;
  } catch (error) {
    run.log.error("[packaging] [getOutputFolder] → Error while getting the output folder", error);
    run.host.toasts.error(run.t("pack.errors.noOutputFolder"));
    return undefined;
  }
}

/** The art files, then the zip, unless a failure of the run holds it back. */
async function packagePack(
  run: PackagingRun,
  stages: PackagingStages,
  name: string,
  zipPath: string,
  lastResult: CheckResult,
): Promise<void> {
  const { t, log, unfinished } = run;
  const type = run.project.packType;
  log.info(
    `[INFO] [packaging] [packagePack] → Starting to Package ${type} with response ${lastResult.success} [END]`,
  );

  log.info("[create] [packagePack] → Saving all Arts [START]");
  const saved = await stages.saveAllArts(run, { unfinished, fallbackName: name });
  run.update(run.project);
  if (!saved.success && !unfinished) {
    const stop = t("pack.errors.saveArtsError");
    if (!saved.message) throw new RunError(stop);
    throw told(stop, t(saved.message), "save-arts-error");
  }
  log.info("[create] [packagePack] → Saving all Arts [END]");

  log.info("[create] [packagePack] → Renaming all Arts [START]");
  try {
    await stages.renameArts(run, name);
  } finally {
    run.update(run.project);
  }
  log.info("[create] [packagePack] → Renaming all Arts [END]");

  if (run.failed && !unfinished) {
    // A zip of a package known to be broken is written only when the user asks for it.
    log.error("[packaging] [packagePack] → Some files failed, the zip was not written");
    run.heldZipPath = zipPath;
    run.host.toasts.error(t("pack.errors.packagingIncomplete"), `${type}-error`);
    return;
  }

  log.info("[packaging] [packagePack] → Finishing Packaging [START]");
  const result = await finishPackaging(run, zipPath);
  log.info("[packaging] [packagePack] → Finishing Packaging [END]");
  log.info(`[INFO] [packaging] [packagePack] → Finished Packaging ${type} with Response: `, result);

  const toasts = run.host.toasts;
  if (result.success && unfinished && run.failed) {
    // An unfinished package is what is kept of a project about to be discarded: it is
    // written whatever failed, and the failures are told.
    run.savedZipPath = zipPath;
    toasts.error(t("pack.errors.unfinishedIncomplete"), `${type}-error`);
  } else if (result.success && unfinished && !run.complete) {
    run.zipUnfinished = true;
    toasts.warning(t("pack.unfinishedPackaged"), "packaged-successfully");
  } else if (result.success) {
    run.zipUnfinished = false;
    toasts.success(t("pack.packagedSuccessfully"), "packaged-successfully");
  } else {
    toasts.error(t(result.message ?? "common.unknownError"), `${type}-error`);
  }
}

/** Zips the staging folder, saves the project and the session and shows the zip. */
export async function finishPackaging(run: PackagingRun, zipPath: string): Promise<CheckResult> {
  const { log, shell } = run;
  const staging = await run.stagingFolder();
  if (!staging) return { success: false, message: "Project not found" };

  const leftOut = await leaveOutForeignContent(shell.files, staging, (entry, error) =>
    log.error(
      "[packaging] [finishPackaging] → Failed to leave out a file that is not part of a pack",
      entry,
      error,
    ),
  );
  if (leftOut.removed.length > 0) {
    log.warn(
      "[packaging] [finishPackaging] → Left out of the package, not part of any pack:",
      leftOut.removed.join(", "),
    );
  }
  if (leftOut.packContent.length > 0) {
    // Pack files staged where the game reads no pack: zipped they would be lost to it.
    const entries = leftOut.packContent.join(", ");
    log.error("[packaging] [finishPackaging] → Pack files outside the pack folders:", entries);
    run.setPackagingError(true);
    run.report({ outputZipFile: null });
    return { success: false, message: run.t("pack.errors.packContentOutsidePacks", { entries }) };
  }

  log.info("[packaging] [finishPackaging] → Starting Zip the Project [START]");
  let answer: unknown;
  try {
    answer = await zipStagingFolder(shell, staging, zipPath, run.project);
  } catch (error) {
    // The run's shell has recorded it as the zip's failed write, with the system's reason.
    log.error("[zippingProject] [finishPackaging] → The zip could not be written | ", error);
    run.setPackagingError(true);
    run.report({ outputZipFile: null });
    const message = isDiskFull(error)
      ? run.t("pack.errors.zipDiskFull")
      : run.t("pack.errors.zipFailed", { reason: errorChainText(error) });
    return { success: false, message };
  }
  if (answer !== true) {
    log.error("[zippingProject] [finishPackaging] → Error while zipping the project");
    run.setPackagingError(true);
    run.report({ outputZipFile: null });
    log.error("[zippingProject] [finishPackaging] → Found Unknown Error while zipping the project: ", answer);
    return { success: false, message: "common.unknownError" };
  }

  log.info("[packaging] [finishPackaging] → Starting Zip the Project [END]");
  await run.host.save(run.project);
  run.report({ outputZipFile: zipPath });
  try {
    await shell.invoke("bring_to_front");
  } catch (error) {
    // The zip is written: a window that stays behind is no failed package.
    log.warn("[packaging] [finishPackaging] → Couldn't bring the window to the front", error);
  }
  return { success: true };
}
