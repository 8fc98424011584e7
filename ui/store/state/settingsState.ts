import type { Settings } from "@/model/types";
import type { ProjectAuthorsSelectedType } from "@/model/enums";
import type { PurgeAgeTrust } from "../persistence/settingsFile";

export interface SettingsSlice extends Settings {
  /** Whether the purge may use `deleteProjectEveryTime` and whether it is written back. */
  purgeAgeTrust: PurgeAgeTrust;
  /** Reads `settings.json` into the store; start-up only. */
  loadSettings(): Promise<void>;
  /** Writes `settings.json` after `delay` ms; true once written, false outside the shell or on failure. */
  saveSettings(delay?: number): Promise<boolean>;
  /** Refreshes `minecraftVersions` when empty, or always with `force`. */
  getLatestMinecraftVersions(force?: boolean): Promise<void>;
  /** Why the changelog is empty, once a fetch has told: no service built in, or the fetch failed. */
  changelogProblem: "noService" | "failed" | null;
  /** Fetches the release notes once per run, while `changelogs` is empty; never fails. */
  getLatestChangelogs(): Promise<void>;
  changeDebug(value: boolean): Promise<void>;
  changeAutoImportPackIcon(value: boolean): Promise<void>;
  changeAutoImportFile(value: boolean): Promise<void>;
  changeAnimatedLayout(value: boolean): Promise<void>;
  changeDeleteProjectEveryTime(days: number): void;
  changeProjectAuthors(authors: string[]): void;
  setProjectAuthorsSelectedType(type: ProjectAuthorsSelectedType): void;
  changeProjectMetadataUrl(url: string | undefined): void;
}
