// What a packaging run may touch: the host the store (or a test) hands it.
import type { LogAction } from "@/lib/log/storeLog";
import type { StoreShell } from "@/lib/ports";
import type { TranslationValues } from "@/lib/translate";
import type { Project } from "@/model/types";

/** The shell as a run reaches it: files, commands, the user's folders and the save dialog. */
export type PackagingShell = Pick<
  StoreShell,
  "isDesktopShell" | "appDataDir" | "downloadDir" | "saveDialog" | "files" | "invoke"
>;

/** The build log as a run writes it; every line also reaches the log files. */
export interface RunLog {
  error: LogAction;
  info: LogAction;
  warn: LogAction;
  /** Empties the build log: the log of a run starts empty. */
  clear(): void;
}

/** The toasts of packaging; a fixed id replaces the toast already shown under it. */
export interface PackagingToasts {
  error(text: string, id?: string): void;
  success(text: string, id: string): void;
  warning(text: string, id: string): void;
  /** Dismisses every toast the previous run showed. */
  dismissShown(): void;
}

/** One change the package page shows while the run goes on; the host records each as it comes. */
export interface PackagingProgress {
  /** The project as the run has changed it. */
  project?: Project;
  /** True once the zip path is chosen. */
  packaging?: boolean;
  /** Raised by a step that failed. */
  packagingError?: boolean;
  /** The checks passed and the zip path is chosen: the writers are about to run. */
  passedForPackaging?: boolean;
  /** The zip just written, or null once a zip failed. */
  outputZipFile?: string | null;
}

export interface PackagingHost {
  shell: PackagingShell;
  log: RunLog;
  /** The text of a dictionary key, placeholders filled. */
  t(key: string, values?: TranslationValues): string;
  toasts: PackagingToasts;
  report(progress: PackagingProgress): void;
  /** Saves the session and then the project, as the run left it. */
  save(project: Project): Promise<void>;
}
