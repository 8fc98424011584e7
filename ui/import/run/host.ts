// What an import run may touch: the host the store (or a test) hands it.
import type { StoreLog } from "@/lib/log/storeLog";
import type { StoreShell } from "@/lib/ports";
import type { TranslationValues } from "@/lib/translate";
import type { SingleArtSlot } from "@/model/artRules";
import type { PackType } from "@/model/enums";
import type { Project, Skin } from "@/model/types";
import type { ImportStatusRecord } from "../types";

/** The shell as a run reaches it: files, commands and the in-app addresses of files. */
export type ImportShell = Pick<
  StoreShell,
  "isDesktopShell" | "appDataDir" | "files" | "invoke" | "convertFileSrc"
>;

/** The toasts of an import; a fixed id replaces the toast already shown under it. */
export interface ImportToasts {
  loading(text: string, id: string): void;
  success(text: string): void;
  dismiss(id: string): void;
}

/** One change the dialog and the pages show while the run goes on; the host records each as it comes. */
export interface ImportProgress {
  /** The statuses of the parts, whole, after a change. */
  statuses?: ImportStatusRecord;
  /** The skin the 3D preview shows, once the imported skins are loaded. */
  skin?: Skin;
}

export interface ImportHost {
  shell: ImportShell;
  log: StoreLog;
  /** The text of a dictionary key in the user's language, its placeholders filled. */
  t(key: string, values?: TranslationValues): string;
  toasts: ImportToasts;
  report(progress: ImportProgress): void;
  /** Empties the open project's art slot and deletes its file, as the art page does. */
  deleteArt(slot: SingleArtSlot): Promise<void>;
  /** The file at that absolute path as an in-memory file, or null when it cannot be read. */
  importImageFile(path: string): Promise<File | null>;
  /** Makes the project the open one (a new import's project replaces any other). */
  install(project: Project): void;
  /**
   * Writes `project.json` of the project, while it is still the open one: the
   * project as saved (its save time set), or null when it was not written.
   */
  saveProject(project: Project): Promise<Project | null>;
  saveSession(): Promise<void>;
  /** The wizard takes the steps of the type, on the page shown. */
  showStepsFor(type: PackType): void;
}
