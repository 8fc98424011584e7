import { useMemo } from "react";
import { useNavigate } from "react-router";
import { useModals } from "@/components/modals/modalContext";
import { toast } from "@/components/ui/toaster";
import { isDesktopShell } from "@/ipc/core";
import { confirm } from "@/ipc/dialog";
import { isOutsideAddress, open as openOutside } from "@/ipc/shell";
import { LogManager } from "@/lib/log/LogManager";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import { joinPath, projectDir, STAGING_DIR } from "@/model/paths";
import { ports } from "@/lib/ports";
import { AppRoutes } from "@/store/routes";
import { getSidebarSteps, useStepsStore, wizardOf } from "@/store/stepsStore";
import { useT } from "@/store/useT";
import { communityInviteUrl, helpPageUrl, sourceRepositoryUrl } from "./buildSettings";
import { copySelection, cutSelection, pasteClipboard, selectAll } from "./editCommands";
import type { WindowBarActions } from "./menuActions";
import { useWindowControls } from "./WindowControls";

/** Name of the program, the title of its native questions. */
export const PROGRAM_TITLE = "Tessivar By Orlenmoor";
export const MISSING_PROJECT_TOAST_ID = "missing-project";
/** Time the home page gets to show before the discarded project's state goes. */
export const RESET_DELAY_MS = 300;

function failed(what: string) {
  return (error: unknown) => void LogManager.error(`[windowBar] [${what}] → failed`, error);
}

function openAddress(address: string): void {
  if (!isOutsideAddress(address)) return;
  void openOutside(address).catch(failed("openOutside"));
}

/**
 * The window bar's actions. Each reads the project and wizard state when it
 * runs; they are made again whenever the dialogs or texts change.
 */
export function useWindowBarActions(): WindowBarActions {
  const navigate = useNavigate();
  const t = useT();
  const modals = useModals();
  const { closeNow, window: current } = useWindowControls();

  return useMemo<WindowBarActions>(() => {
    const store = () => useAppStore.getState();
    const saveAll = () => store().saveAllData();

    const quit = async () => {
      if (!store().project) {
        await closeNow();
        return;
      }
      const accepted = await confirm(t("settings.closeProjectPrompt"), {
        title: PROGRAM_TITLE,
        okLabel: t("windowBar.files.close"),
        cancelLabel: t("common.cancel"),
      });
      if (!accepted) return;
      // A failed save has shown why; closing over it loses the edits, so it is asked.
      const saved = await saveAll();
      if (
        !saved &&
        !(await confirm(t("project.saveFailed.closeAnyway"), {
          title: PROGRAM_TITLE,
          okLabel: t("project.saveFailed.closeAnywayButton"),
          cancelLabel: t("project.saveFailed.stay"),
        }))
      )
        return;
      await closeNow();
    };

    const openProjectFolder = async () => {
      const project = store().project;
      const shell = ports.shell();
      if (!project || !shell.isDesktopShell()) return;
      const folder = projectDir(await shell.appDataDir(), project.uuid);
      if (!folder) return;
      await shell.invoke("open_something", { path: `${joinPath(folder, STAGING_DIR)}/` });
    };

    const resetProject = () => {
      const project = store().project;
      if (!project || project.packType === PackType.NONE) {
        toast.error(t("settings.missingProject"), { id: MISSING_PROJECT_TOAST_ID });
        return;
      }
      modals.openDeleteProjectModal(() => {
        void navigate(AppRoutes.HOME);
        window.setTimeout(
          () => void store().createProject(null).catch(failed("resetProject")),
          RESET_DELAY_MS,
        );
      });
    };

    const goToPackageStep = () => {
      const project = store().project;
      if (!project) return;
      const { steps, setCurrentStep } = useStepsStore.getState();
      setCurrentStep(steps - 1);
      const routes = getSidebarSteps(wizardOf(project)).stepsPath;
      void navigate(routes[routes.length - 1] ?? AppRoutes.HOME);
    };

    const hideWindow = async () => {
      if (await current.isFocused()) await current.minimize();
      await current.show();
    };

    return {
      quit: () => void quit().catch(failed("quit")),
      openSettings: () => modals.openSettingsModal(),
      toggleSettings: () => {
        if (modals.isSettingsModalOpen) modals.closeSettingsModal();
        else modals.openSettingsModal();
      },
      checkForUpdates: () =>
        void store().checkForUpdates({ clearFound: true }).catch(failed("checkForUpdates")),
      openImport: () => modals.openImportModal("NORMAL"),
      toggleImport: () => {
        if (modals.isImportModalOpen) modals.closeImportModal();
        else modals.openImportModal("NORMAL");
      },
      saveFile: () => void saveAll().catch(failed("saveFile")),
      goToPackageStep,
      openProjectFolder: () => void openProjectFolder().catch(failed("openProjectFolder")),
      resetProject,
      saveUnfinishedPackage: () => {
        const state = store();
        if (state.project) void state.packageProject(true).catch(failed("saveUnfinishedPackage"));
      },
      reportBug: () => openAddress(helpPageUrl()),
      discord: () => openAddress(communityInviteUrl()),
      about: () => openAddress(sourceRepositoryUrl()),
      home: () => void navigate(AppRoutes.HOME, { replace: true }),
      undo: () => void navigate(-1),
      redo: () => void navigate(1),
      copy: () => void copySelection(),
      cut: () => void cutSelection(),
      paste: () => void pasteClipboard(),
      selectAll,
      hideWindow: () => {
        if (isDesktopShell()) void hideWindow().catch(failed("hideWindow"));
      },
    };
  }, [navigate, t, modals, closeNow, current]);
}
