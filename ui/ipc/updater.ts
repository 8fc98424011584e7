/** Finding, downloading and installing new versions of the program (plugin "updater"). */
import { invoke, listen } from "./core";

/** What the download reports, in order: Started once, Progress per received part, Finished. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** A newer version the update service offers. */
export interface Update {
  version: string;
  currentVersion: string;
  /** The release date as the service gives it, or null. */
  date: string | null;
  /** The release notes, or null. */
  body: string | null;
  /** Downloads the update, checks its signature and installs it; a restart then runs it. */
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

interface UpdateRecord {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

const PROGRESS_EVENT = "updater://download-progress";

async function downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
  const unlisten = onEvent
    ? await listen<DownloadEvent>(PROGRESS_EVENT, (event) => onEvent(event.payload))
    : null;
  try {
    await invoke("plugin:updater|download_and_install");
  } finally {
    unlisten?.();
  }
}

/** Asks the update service for a newer version; null when there is none. */
export async function check(): Promise<Update | null> {
  const found = await invoke<UpdateRecord | null>("plugin:updater|check");
  if (!found) return null;
  return {
    version: found.version,
    currentVersion: found.currentVersion,
    date: found.date ?? null,
    body: found.body ?? null,
    downloadAndInstall,
  };
}
