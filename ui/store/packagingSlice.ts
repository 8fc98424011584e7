import { sep } from "@/ipc/path";
import { getPackName } from "@/packaging/writers/packName";
import { leaveOutForeignContent } from "@/packaging/zip/foreignContent";
import {
  checkProjectArts,
  checkProjectParts,
  checkResultText,
  getPartChecksInfo,
} from "@/packaging/checks/projectChecks";
import {
  endPackagingToasts,
  showPackagingError,
  showPackagingSuccess,
  showPackagingWarning,
} from "@/packaging/run/toasts";
import { packWriters, writerPlan, type PackageIcons, type PackWriters } from "@/packaging/writers/writerPlan";
import { PackType } from "@/model/enums";
import { isDynamicPack } from "@/model/packType";
import type { Art, Arts, CheckResult, Project } from "@/model/types";
import { isInsideFolder, joinPath, projectDir, STAGING_DIR } from "@/model/paths";
import { connectStoreShell, ports } from "@/lib/ports";
import {
  packagingProblems,
  recordingFileFailures,
  type PackagingProblem,
  type RecordedFailure,
} from "@/packaging/run/failureReport";
import type { SliceCreator } from "./types";

/** What the package page shows of a run that failed once its files were being written. */
export interface PackagingFailure {
  /** The project the run packaged. */
  projectUuid: string;
  /** The error lines of the run's build log, or the error that ended the run. */
  errors: string[];
  /** What failed, as the creator reads it: which file of which part, and why. */
  problems: PackagingProblem[];
  /** The chosen zip path, when every step ran but failures held the zip back. */
  heldZipPath?: string;
  /** Where the held zip was written once the user asked for it. */
  savedZipPath?: string;
}

export interface PackagingSlice {
  /** True from the moment the zip path is chosen until the run ends. */
  packaging: boolean;
  setPackaging(value: boolean): void;
  /** Raised by any failed step of a run; the package page sets it back. */
  packagingError: boolean;
  setPackagingError(value: boolean): void;
  /** The checks passed and the zip path is chosen: the writers are about to run. */
  passedForPackaging: boolean;
  setPassedForPackaging(value: boolean): void;
  /** The zip written by the last successful run. */
  outputZipFile?: string;
  setOutputZipFile(path: string | undefined): void;
  /** Whether the zip of the last successful run is an unfinished package. */
  outputUnfinished: boolean;
  /** The last run's failure after the save dialog; cleared when a run starts. */
  packagingFailure: PackagingFailure | null;
  setPackagingFailure(failure: PackagingFailure | null): void;
  /** Writes the zip that the last run held back, at the user's request. */
  saveHeldPackage(): Promise<void>;
  /** Checks and packages the open project; `ignoreChecks` makes an unfinished package. Never throws. */
  packageProject(ignoreChecks?: boolean): Promise<void>;
  /** Part checks, save dialog, metadata and writers; throws on failure. */
  handlePackaging(
    name: string,
    worldIcon: Art | null,
    resourcePackIcon: Art | null,
    behaviorPackIcon: Art | null,
    unfinished: boolean,
  ): Promise<void>;
  /** Art files and the zip; throws on failure. */
  packagePack(
    name: string,
    zipPath: string,
    lastResult: CheckResult,
    type: PackType,
    unfinished: boolean,
  ): Promise<void>;
  /** Asks where the zip goes; undefined when cancelled or failed (the user has been told). */
  getOutputFolder(name: string): Promise<string | undefined>;
  /** Zips the staging folder, saves the project and the session and remembers the zip. */
  finishPackaging(zipPath: string): Promise<CheckResult>;
  /** Empties the art folders of the staging folder and the written skin files; false without a project. */
  clearOutFolders(): Promise<boolean>;
}

const NO_ICONS: PackageIcons = { worldIcon: null, resourcePackIcon: null, behaviorPackIcon: null };

/** The icons each pack type's writers are handed; undefined for a type that cannot be packaged. */
function iconsFor(project: Project): PackageIcons | undefined {
  const { worldIcon, resourcePackIcon, behaviorPackIcon } = project.arts;
  switch (project.packType) {
    case PackType.SKIN:
    case PackType.TEXTURE_PACK:
    case PackType.TEXTURE_SKIN:
      return NO_ICONS;
    case PackType.WORLD:
    case PackType.DYNAMIC_WORLD:
    case PackType.WORLD_SKIN:
    case PackType.DYNAMIC_WORLD_SKIN:
    case PackType.WORLD_TEXTURE:
    case PackType.DYNAMIC_WORLD_TEXTURE:
    case PackType.MASHUP:
      return { worldIcon, resourcePackIcon, behaviorPackIcon };
    case PackType.ADD_ON:
      return { worldIcon: null, resourcePackIcon, behaviorPackIcon };
    default:
      return undefined;
  }
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** A failure whose message the user has already been shown. */
class ShownError extends Error {}

function wasShown(error: unknown): boolean {
  for (let cause = error; cause instanceof Error; cause = cause.cause) {
    if (cause instanceof ShownError) return true;
  }
  return false;
}

/** The error's message followed by those of its causes. */
function fullErrorText(error: unknown): string {
  const texts: string[] = [];
  for (let cause: unknown = error; cause !== undefined;) {
    texts.push(errorText(cause));
    cause = cause instanceof Error ? cause.cause : undefined;
  }
  return texts.join(": ");
}

/** The arts with their on-disk addresses forgotten, so no view shows a file about to go. */
function forgetArtFiles(arts: Arts): Arts {
  const forget = (art: Art | null): Art | null => (art?.path ? { ...art, virtual_path: "" } : art);
  const forgetIcon = (art: Art | null): Art | null => (art ? { ...art, virtual_path: "" } : art);
  return {
    ...arts,
    keyArt: forget(arts.keyArt),
    partnerArt: forget(arts.partnerArt),
    panorama: forget(arts.panorama),
    packIcon: forget(arts.packIcon),
    marketingArts: (arts.marketingArts ?? []).map((art) => forget(art) as Art),
    storeArts: (arts.storeArts ?? []).map((art) => forget(art) as Art),
    worldIcon: forgetIcon(arts.worldIcon),
    resourcePackIcon: forgetIcon(arts.resourcePackIcon),
    behaviorPackIcon: forgetIcon(arts.behaviorPackIcon),
    customKeyArt: false,
    customPartnerArt: false,
    customPanorama: false,
  };
}

/** The packaging slice over the given pack writers (tests hand in their own). */
export function packagingSliceWith(writers: PackWriters): SliceCreator<PackagingSlice> {
  return (set, get) => {
    // The page clears `packagingError` on a timer, even mid-run: the run keeps its own record.
    let flagRaisedThisRun = false;
    // Set once the zip path is chosen: failures from then on end in the failure view.
    let writingThisRun = false;
    let heldZipPath: string | undefined;
    let savedZipPath: string | undefined;
    // Whether the project passed every check when the run began: an unfinished
    // package of such a project is a finished one.
    let completeThisRun = false;
    const setPackagingError = (value: boolean) => {
      if (value) flagRaisedThisRun = true;
      set({ packagingError: value });
    };
    const addError = (message: string, ...values: unknown[]) => get().addError(message, ...values);
    const addInfo = (message: string, ...values: unknown[]) => get().addInfo(message, ...values);
    const text = (key: string) => get().t(key);

    const stagingFolder = async (project: Project): Promise<string | null> => {
      const folder = projectDir(await ports.shell().appDataDir(), project.uuid);
      return folder ? joinPath(folder, STAGING_DIR) : null;
    };

    const removeSkinFiles = async (project: Project, staging: string): Promise<void> => {
      const files = ports.shell().files;
      for (const skin of project.skinPack?.skinList ?? []) {
        const path = skin.file_path;
        // Only files the skin writer put into the staging folder: a path read
        // from project data never makes us delete anything elsewhere.
        if (!path || !isInsideFolder(path, staging)) continue;
        if (await files.exists(path)) await files.remove(path);
      }
    };

    const runWriters = async (
      name: string,
      icons: PackageIcons,
      unfinished: boolean,
    ): Promise<CheckResult> => {
      const project = get().project;
      const plan = project ? writerPlan(project, name) : null;
      if (!plan) throw new Error("[handlePackaging] [handlePackaging] → Unknown Pack Type");
      let last: CheckResult = { success: true };
      for (const step of plan) {
        const current = get().project;
        if (!current) throw new Error("Project not found");
        last = await step.run(writers, {
          project: current,
          icons,
          addError,
          addInfo,
          setPackagingError,
          unfinished,
        });
        addInfo(`[INFO] [package] [handlePackaging] → Packaging ${step.part} [END]`, last);
        if (last.success) continue;
        const message = checkResultText(last, get().t);
        showPackagingError(message, step.toastId);
        if (step.stopsOnFailure) throw new ShownError(message);
      }
      return last;
    };

    return {
      packaging: false,
      setPackaging: (value) => set({ packaging: value }),
      packagingError: false,
      setPackagingError,
      passedForPackaging: false,
      setPassedForPackaging: (value) => set({ passedForPackaging: value }),
      outputZipFile: undefined,
      setOutputZipFile: (path) => set({ outputZipFile: path }),
      outputUnfinished: false,
      packagingFailure: null,
      setPackagingFailure: (failure) => set({ packagingFailure: failure }),

      saveHeldPackage: async () => {
        const failure = get().packagingFailure;
        const zipPath = failure?.heldZipPath;
        if (!failure || !zipPath || failure.savedZipPath) return;
        set({ packaging: true });
        try {
          const result = await get().finishPackaging(zipPath);
          if (result.success) {
            set({ packagingFailure: { ...failure, savedZipPath: zipPath }, outputZipFile: undefined });
          } else {
            showPackagingError(text(result.message ?? "common.unknownError"), "save-held-package-error");
          }
        } catch (error) {
          addError("[packaging] [saveHeldPackage] → Couldn't zip the package | ", error);
          showPackagingError(get().t("pack.errors.packagingStopped", { reason: fullErrorText(error) }));
        } finally {
          set({ packaging: false });
        }
      },

      packageProject: async (ignoreChecks = false) => {
        // An image dropped on the art page a moment ago is checked once it has reached its slot.
        await get().artSettled();
        const project = get().project;
        if (!project) return;
        endPackagingToasts();
        flagRaisedThisRun = false;
        writingThisRun = false;
        completeThisRun = checkProjectArts(project).success && checkProjectParts(project)?.success === true;
        heldZipPath = undefined;
        savedZipPath = undefined;
        set({ packagingFailure: null });
        let stopped: unknown;
        // Every failed file call of the run, so the failure view can name the file and the reason.
        const fileFailures: RecordedFailure[] = [];
        const files = ports.shell().files;
        connectStoreShell({
          files: recordingFileFailures(files, (failure) =>
            fileFailures.push({ failure, at: get().outputLogs.length }),
          ),
        });
        try {
          const artCheck = checkProjectArts(project);
          if (!artCheck.success && !ignoreChecks) {
            const message = checkResultText(artCheck, get().t);
            showPackagingError(message, "world-pack-error");
            addError(`[packaging] [packageProject] → Found Error: ${message}`);
            setPackagingError(true);
            return;
          }
          addInfo(
            `[INFO] [check] [packageProject] → Starting Packaging Process with Type: ${project.packType}`,
          );
          get().setOutputLogs([]);
          const name = getPackName(project);
          const icons = iconsFor(project);
          if (!icons) {
            get().addWarn(`[packaging] [packageProject] → Pack Type is not supported: ${project.packType}`);
            setPackagingError(true);
            return;
          }
          await get().handlePackaging(
            name,
            icons.worldIcon,
            icons.resourcePackIcon,
            icons.behaviorPackIcon,
            ignoreChecks,
          );
        } catch (error) {
          stopped = error;
          addError(`[packaging] [packageProject] → ${errorText(error)}`);
          setPackagingError(true);
          if (!wasShown(error)) {
            showPackagingError(
              get().t("pack.errors.packagingStopped", { reason: fullErrorText(error) }),
              "packaging-stopped",
            );
          }
        } finally {
          connectStoreShell({ files });
          if (writingThisRun && (flagRaisedThisRun || stopped !== undefined)) {
            const logs = get().outputLogs;
            const errors = logs.filter((log) => log.type === "ERROR").map((log) => log.message);
            const staging = (await stagingFolder(project).catch(() => null)) ?? "";
            set({
              packagingFailure: {
                projectUuid: project.uuid,
                errors: errors.length > 0 ? errors : [fullErrorText(stopped)],
                problems: packagingProblems(logs, fileFailures, stopped, staging),
                ...(heldZipPath ? { heldZipPath } : {}),
                ...(savedZipPath ? { savedZipPath } : {}),
              },
            });
          }
          set({ packaging: false });
        }
      },

      handlePackaging: async (name, worldIcon, resourcePackIcon, behaviorPackIcon, unfinished) => {
        const project = get().project;
        if (!project) return;
        const type = project.packType;

        if (!unfinished) {
          addInfo(`[INFO] [packaging] [handlePackaging] → Checking ${type} Files and Forms`);
          const info = getPartChecksInfo(type);
          if (info) addInfo(`[INFO] [check] [handlePackaging] → ${info}`);
          const result = checkProjectParts(project);
          if (!result) throw new Error("[checkFiles] [handlePackaging] → Unknown Pack Type");
          addInfo(`[INFO] [check] [handlePackaging] → Checking ${type} Files and Forms [END]`);
          if (!result.success) {
            const message = checkResultText(result, get().t);
            if (result.message === undefined) throw new Error(message);
            showPackagingError(message, `${type.toLowerCase()}-pack-error-check`);
            throw new ShownError(message);
          }
        }

        addInfo("[clear] [handlePackaging] → Clearing Out Folder [START]");
        await get().clearOutFolders();
        addInfo("[clear] [handlePackaging] → Clearing Out Folder [END]");

        const zipPath = await get().getOutputFolder(name);
        if (!zipPath) return;
        writingThisRun = true;

        try {
          addInfo("[create] [handlePackaging] → Fix Project Metadata [START]");
          get().fixProjectMetadata();
          addInfo("[create] [handlePackaging] → Fix Project Metadata [END]");
          set({ passedForPackaging: true });

          const icons = { worldIcon, resourcePackIcon, behaviorPackIcon };
          const last = await runWriters(name, icons, unfinished);
          addInfo("[INFO] [package] [handlePackaging] → Packaging Individual Pack [END]", last);
          if (!last.success) {
            const message = checkResultText(last, get().t);
            showPackagingError(message, "individual-pack-error");
            throw new ShownError(message);
          }
          await get().packagePack(name, zipPath, last, type, unfinished);
        } catch (error) {
          addError("[packaging] [handlePackaging] → Found Unknown Error while packaging | ", error);
          throw new Error(`Error while packaging ${type} Pack`, { cause: error });
        }
      },

      packagePack: async (name, zipPath, lastResult, type, unfinished) => {
        if (!get().project) return;
        addInfo(
          `[INFO] [packaging] [packagePack] → Starting to Package ${type} with response ${lastResult.success} [END]`,
        );

        addInfo("[create] [packagePack] → Saving all Arts [START]");
        const saved = await get().saveAllArts({ unfinished, fallbackName: name });
        if (!saved.success && !unfinished) {
          if (!saved.message) throw new Error(text("pack.errors.saveArtsError"));
          showPackagingError(text(saved.message), "save-arts-error");
          throw new ShownError(text("pack.errors.saveArtsError"));
        }
        addInfo("[create] [packagePack] → Saving all Arts [END]");

        addInfo("[create] [packagePack] → Renaming all Arts [START]");
        await get().renameArts(name);
        addInfo("[create] [packagePack] → Renaming all Arts [END]");

        if (flagRaisedThisRun && !unfinished) {
          // A zip of a package known to be broken is written only when the user asks for it.
          addError("[packaging] [packagePack] → Some files failed, the zip was not written");
          heldZipPath = zipPath;
          showPackagingError(text("pack.errors.packagingIncomplete"), `${type}-error`);
          return;
        }

        addInfo("[packaging] [packagePack] → Finishing Packaging [START]");
        const result = await get().finishPackaging(zipPath);
        addInfo("[packaging] [packagePack] → Finishing Packaging [END]");
        addInfo(`[INFO] [packaging] [packagePack] → Finished Packaging ${type} with Response: `, result);

        if (result.success && unfinished && flagRaisedThisRun) {
          // An unfinished package is what is kept of a project about to be discarded: it is
          // written whatever failed, and the failures are told.
          savedZipPath = zipPath;
          showPackagingError(text("pack.errors.unfinishedIncomplete"), `${type}-error`);
        } else if (result.success && unfinished && !completeThisRun) {
          set({ outputUnfinished: true });
          showPackagingWarning(text("pack.unfinishedPackaged"), "packaged-successfully");
        } else if (result.success) {
          set({ outputUnfinished: false });
          showPackagingSuccess(text("pack.packagedSuccessfully"), "packaged-successfully");
        } else {
          showPackagingError(text(result.message ?? "common.unknownError"), `${type}-error`);
        }
      },

      getOutputFolder: async (name) => {
        if (!get().project) return undefined;
        const shell = ports.shell();
        try {
          if (!shell.isDesktopShell()) throw new Error("The save dialog needs the desktop shell");
          const defaultPath = joinPath(await shell.downloadDir(), `${name}.zip`);
          addInfo("[packaging] [getOutputFolder] → Starting to get the output folder [START]", defaultPath);
          const path = await shell.saveDialog({
            defaultPath,
            filters: [{ name: "Zip File", extensions: ["zip"] }],
          });
          if (!path) throw new Error("[ERROR] [packaging] [getOutputFolder] → No Output Folder Selected");
          addInfo("[packaging] [getOutputFolder] → Output Folder Selected", path);
          set({ packaging: true });
          return path;
        } catch (error) {
          addError("[packaging] [getOutputFolder] → Error while getting the output folder", error);
          showPackagingError(text("pack.errors.noOutputFolder"));
          return undefined;
        }
      },

      finishPackaging: async (zipPath) => {
        const project = get().project;
        if (!project) return { success: false, message: "Project not found" };
        const shell = ports.shell();
        const staging = await stagingFolder(project);
        if (!staging) return { success: false, message: "Project not found" };

        const leftOut = await leaveOutForeignContent(shell.files, staging, (entry, error) =>
          addError(
            "[packaging] [finishPackaging] → Failed to leave out a file that is not part of a pack",
            entry,
            error,
          ),
        );
        if (leftOut.removed.length > 0) {
          get().addWarn(
            "[packaging] [finishPackaging] → Left out of the package, not part of any pack:",
            leftOut.removed.join(", "),
          );
        }
        if (leftOut.packContent.length > 0) {
          // Pack files staged where the game reads no pack: zipped they would be lost to it.
          const entries = leftOut.packContent.join(", ");
          addError("[packaging] [finishPackaging] → Pack files outside the pack folders:", entries);
          setPackagingError(true);
          set({ outputZipFile: undefined });
          return { success: false, message: get().t("pack.errors.packContentOutsidePacks", { entries }) };
        }

        addInfo("[packaging] [finishPackaging] → Starting Zip the Project [START]");
        const args: Record<string, unknown> = { path: `${staging}${sep}`, finalFilePath: zipPath };
        if (isDynamicPack(project.packType)) args.excludedFolders = ["db"];
        const answer = await shell.invoke<unknown>("package_pack", args);

        if (answer !== true) {
          addError("[zippingProject] [finishPackaging] → Error while zipping the project");
          setPackagingError(true);
          set({ outputZipFile: undefined });
          addError(
            "[zippingProject] [finishPackaging] → Found Unknown Error while zipping the project: ",
            answer,
          );
          return { success: false, message: "common.unknownError" };
        }

        addInfo("[packaging] [finishPackaging] → Starting Zip the Project [END]");
        await get().saveAllData();
        set({ outputZipFile: zipPath });
        try {
          await shell.invoke("bring_to_front");
        } catch (error) {
          // The zip is written: a window that stays behind is no failed package.
          get().addWarn("[packaging] [finishPackaging] → Couldn't bring the window to the front", error);
        }
        return { success: true };
      },

      clearOutFolders: async () => {
        const project = get().project;
        if (!project) return false;
        const cleared: Project = { ...project, arts: forgetArtFiles(project.arts) };
        const shell = ports.shell();
        const staging = shell.isDesktopShell() ? await stagingFolder(project) : null;
        if (staging) await removeSkinFiles(project, staging);
        // The writers change the project in place: keep the record they will be handed current.
        if (get().project === project) set({ project: cleared });
        if (!staging) return true;
        for (const folder of ["Marketing Art", "Store Art"]) {
          const path = joinPath(staging, folder);
          if (await shell.files.exists(path)) await shell.files.remove(path, { recursive: true });
        }
        return true;
      },
    };
  };
}

export const createPackagingSlice = packagingSliceWith(packWriters);
