import { toast } from "sonner";
import type { DownloadEvent } from "@/ipc/updater";
import { ports } from "@/lib/ports";
import type { SliceCreator } from "./state/appState";
import type { UpdateSlice } from "./state/updateState";
export type { UpdateSlice } from "./state/updateState";

/** Keeps one progress toast on screen, whatever the download reports. */
export const UPDATE_DOWNLOAD_TOAST_ID = "update-download-toast";
export const RELAUNCH_AFTER_INSTALL_MS = 2000;
/** One toast for the outcome of a manual check, replaced by the next. */
export const UPDATE_CHECK_TOAST_ID = "update-check";
/** The updater's refusal when the build has no update address or key. */
export const NO_UPDATE_SERVICE = "No update service is configured";

/** Unset or "true": the manual checks run; any other value switches them off. */
export function manualUpdateChecksAllowed(
  value: unknown = import.meta.env.CHECK_UPDATES as string | undefined,
): boolean {
  return value === undefined || value === "" || value === "true";
}

function failureText(error: unknown): string {
  return (error instanceof Error ? error.message : String(error)).slice(0, 100);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export const createUpdateSlice: SliceCreator<UpdateSlice> = (set, get) => {
  let downloading = false;
  const t = (key: string): string => {
    const lookup = (get() as { t?: (key: string) => string }).t;
    return typeof lookup === "function" ? lookup(key) : key;
  };
  const info = (message: string, ...values: unknown[]) => get().addInfo(message, ...values);
  const error = (message: string, ...values: unknown[]) => get().addError(message, ...values);

  const failedToPrepare = (cause: unknown) => {
    error("[ERROR] [download] → Error al verificar o descargar actualizaciones", cause);
    toast.error(t("updates.downloadError"), { description: failureText(cause), duration: 5000 });
    set({ downloadNewVersion: false });
  };

  /** Shows and logs the download's progress, from its start to its end. */
  const downloadProgress = (title: string) => {
    let total = 0;
    let downloaded = 0;
    return (event: DownloadEvent): void => {
      switch (event.event) {
        case "Started":
          total = event.data.contentLength ?? 0;
          info(`[INFO] [download] → Iniciando descarga de ${total} bytes`);
          break;
        case "Progress": {
          downloaded += event.data.chunkLength;
          const percent = total > 0 ? Math.round((downloaded / total) * 100) : 0;
          toast.loading(title, {
            id: UPDATE_DOWNLOAD_TOAST_ID,
            description: `${percent}%`,
            duration: Infinity,
          });
          info(`[INFO] [download] → Descargados ${downloaded} de ${total} bytes (${percent}%)`);
          break;
        }
        case "Finished":
          info("[INFO] [download] → Descarga completada");
          toast.success(t("updates.downloadComplete"), {
            id: UPDATE_DOWNLOAD_TOAST_ID,
            description: undefined,
            duration: 3000,
          });
          break;
      }
    };
  };
  return {
    checkNewVersion: false,
    foundNewVersion: false,
    downloadNewVersion: false,
    setCheckNewVersion: (value) => set({ checkNewVersion: value }),
    setFoundNewVersion: (value) => set({ foundNewVersion: value }),
    setDownloadNewVersion: (value) => set({ downloadNewVersion: value }),

    checkForUpdates: async ({ clearFound = false } = {}) => {
      if (!ports.shell().isDesktopShell()) return;
      const tell = { id: UPDATE_CHECK_TOAST_ID, closeButton: true };
      if (!manualUpdateChecksAllowed()) {
        info("[updates] [checkForUpdates] → Update checks are switched off in this build");
        toast.info(t("updates.checksOff"), tell);
        return;
      }
      if (clearFound) set({ foundNewVersion: false });
      let update;
      try {
        update = await ports.updates().check();
      } catch (cause) {
        if (failureText(cause) === NO_UPDATE_SERVICE) {
          info("[updates] [checkForUpdates] → No update service is configured");
          toast.info(t("updates.noUpdateService"), tell);
        } else {
          error("[updates] [checkForUpdates] → The update check failed | ", cause);
          toast.error(t("updates.checkFailed"), { ...tell, description: failureText(cause), duration: 5000 });
        }
        return;
      }
      set({ foundNewVersion: update !== null });
      if (update) {
        info(`[updates] [checkForUpdates] → Update to ${update.version} available`);
        return;
      }
      info("[updates] [checkForUpdates] → No newer version");
      toast.success(t("updates.upToDate"), tell);
    },

    runStartupUpdateCheck: async () => {
      if (get().checkNewVersion) return;
      // Set before asking, so a second call while the first waits does not ask again.
      set({ checkNewVersion: true });
      if (!ports.shell().isDesktopShell()) return;
      try {
        const update = await ports.updates().check();
        set({ foundNewVersion: update !== null });
      } catch {
        // A failed start-up check stays silent; the manual checks remain.
      }
    },

    acceptUpdate: () => {
      set({ downloadNewVersion: true, foundNewVersion: false });
      void get().downloadAndInstallUpdate();
    },

    downloadAndInstallUpdate: async () => {
      if (downloading || !ports.shell().isDesktopShell()) return;
      downloading = true;
      try {
        let update;
        try {
          update = await ports.updates().check();
        } catch (cause) {
          failedToPrepare(cause);
          return;
        }
        if (!update) {
          set({ downloadNewVersion: false });
          return;
        }
        info(
          `[INFO] [download] [downloadVersion] → Update to ${update.version} available! Date: ${update.date ?? ""}`,
        );
        const title = t("updates.downloadingUpdate");
        toast.loading(title, { id: UPDATE_DOWNLOAD_TOAST_ID, description: "0%", duration: Infinity });

        try {
          await update.downloadAndInstall(downloadProgress(title));
        } catch (cause) {
          error("[ERROR] [download] → Error al instalar la actualización", cause);
          toast.error(t("updates.installError"), {
            id: UPDATE_DOWNLOAD_TOAST_ID,
            description: failureText(cause),
            duration: 5000,
          });
          set({ downloadNewVersion: false });
          return;
        }
        info("[INFO] [download] → Actualización instalada correctamente");
        toast.success(t("updates.installComplete"), { duration: 3000 });
        await sleep(RELAUNCH_AFTER_INSTALL_MS);
        try {
          await ports.updates().relaunch();
        } catch (cause) {
          failedToPrepare(cause);
        }
      } finally {
        downloading = false;
      }
    },
  };
};
