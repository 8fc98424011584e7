import type { ProjectAuthorsSelectedType } from "./enums";
import { createDefaultSettings } from "./model/defaults";
import type { Art, Settings } from "./model/types";
import { toVersionOptions } from "./model/versions";
import { peers, storeLog } from "./peers";
import { writeFileAtomic } from "./persistence/atomicWrite";
import { joinPath, SETTINGS_FILE } from "./persistence/paths";
import {
  asideName,
  parseSettingsFile,
  serializeSettings,
  type SettingsFileContent,
} from "./persistence/settingsFile";
import { ports } from "./ports";
import { fetchChangelogs } from "./services/changelog";
import { fetchGameVersions } from "./services/gameVersions";
import type { AppState, SliceCreator } from "./types";

const SUPPORTED_LANGUAGES = ["en", "es", "fr"] as const;

export interface SettingsSlice extends Settings {
  /** Reads `settings.json` into the store; start-up only. */
  loadSettings(): Promise<void>;
  /** Writes `settings.json` after `delay` ms; true once written, false outside the shell or on failure. */
  saveSettings(delay?: number): Promise<boolean>;
  /** Refreshes `minecraftVersions` when empty, or always with `force`. */
  getLatestMinecraftVersions(force?: boolean): Promise<void>;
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

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The part of the system locale before the first "-", when it is a language we have. */
export function languageFromLocale(locale: string | null | undefined): string {
  const code = (locale ?? "").split("-")[0].toLowerCase();
  return (SUPPORTED_LANGUAGES as readonly string[]).includes(code) ? code : "en";
}

async function settingsPath(): Promise<string> {
  return joinPath(await ports.shell().appDataDir(), SETTINGS_FILE);
}

async function readSettingsText(path: string): Promise<{ text: string; failed: boolean }> {
  try {
    return { text: await ports.shell().files.readTextFile(path), failed: false };
  } catch {
    return { text: "", failed: true };
  }
}

export const createSettingsSlice: SliceCreator<SettingsSlice> = (set, get) => {
  const log = storeLog(get);

  const changeLanguage = async (code: string, save: boolean): Promise<void> => {
    const action = peers(get()).changeLanguage;
    if (typeof action === "function") {
      await action(code, save);
      return;
    }
    set({ language: code });
    if (save) await get().saveSettings();
  };

  /** Keeps the user's file under a new name before defaults replace it. */
  const setAside = async (path: string, content: string | null): Promise<void> => {
    const files = ports.shell().files;
    const aside = asideName(path, new Date());
    try {
      if (content === null) await files.rename(path, aside);
      else await writeFileAtomic(files, aside, content);
      log.warn("[load] [loadSettings] → Kept the unusable settings file as", aside);
    } catch (error) {
      log.error("[load] [loadSettings] → Couldn't keep the unusable settings file aside | ", error);
    }
  };

  /**
   * English, and the file written whatever the language action does: after a
   * slow start the page already shows English, and choosing it again saves nothing.
   */
  const writeFirstRunSettings = async (): Promise<void> => {
    await changeLanguage("en", false);
    await get().saveSettings();
  };

  const startWithoutUsableFile = async (path: string): Promise<void> => {
    log.warn(`[load] [loadSettings] Couldn't find the settings file at ${path}, creating a new one...`);
    await get().getLatestMinecraftVersions();
    await get().getLatestChangelogs();
    await writeFirstRunSettings();
  };

  const defaultPartnerArtFrom = async (stored: { path: string } | null | undefined) => {
    if (!stored || stored.path === "") return null;
    const file = await get().importImageFile(stored.path);
    let url_blob_path = "";
    if (file && typeof URL.createObjectURL === "function") url_blob_path = URL.createObjectURL(file);
    if (!file) log.warn("[importing] [loadSettings] Error importing default partner art", stored.path);
    const art: Art = {
      url_blob_path,
      file,
      path: stored.path,
      virtual_path: ports.shell().convertFileSrc(stored.path),
    };
    return art;
  };

  const applyFile = async (content: Extract<SettingsFileContent, { kind: "usable" }>) => {
    const { fields } = content;
    const defaults = createDefaultSettings();
    const defaultPartnerArt = await defaultPartnerArtFrom(fields.defaultPartnerArt);
    let language = fields.language;
    if (language === undefined) {
      language = languageFromLocale(
        await ports
          .shell()
          .locale()
          .catch(() => null),
      );
      ports.track("language", language);
    }
    // Also when a fallback dictionary was shown meanwhile: the stored choice wins.
    await changeLanguage(language, false);

    const values: Partial<AppState> = {
      debug: fields.debug ?? defaults.debug,
      minecraftVersions: toVersionOptions(fields.minecraftVersions ?? []),
      defaultPartnerArt,
      autoImportFile: fields.autoImportFile ?? defaults.autoImportFile,
      autoImportPackIcon: fields.autoImportPackIcon ?? defaults.autoImportPackIcon,
      deleteProjectEveryTime: fields.deleteProjectEveryTime ?? defaults.deleteProjectEveryTime,
      language,
      animatedLayout: fields.animatedLayout ?? defaults.animatedLayout,
      projectMetadataAuthors: fields.projectMetadataAuthors ?? defaults.projectMetadataAuthors,
      projectMetadataAuthorsSelectedType:
        fields.projectMetadataAuthorsSelectedType ?? defaults.projectMetadataAuthorsSelectedType,
      projectMetadataUrl: fields.projectMetadataUrl,
      loaded: true,
    };
    set(values);
  };

  return {
    ...createDefaultSettings(),

    loadSettings: async () => {
      if (get().loaded || peers(get()).isLanguageLoaded) return;
      log.debug("[DEBUG] [load] [loadSettings] → Loading Settings...");
      const shell = ports.shell();
      if (!shell.isDesktopShell()) return;

      let path = SETTINGS_FILE;
      try {
        path = await settingsPath();
        if (!(await shell.files.exists(path))) {
          console.warn(`Couldn't find the settings file at ${path}, creating a new one...`);
          await get().getLatestMinecraftVersions();
          await get().getLatestChangelogs();
          set({ loaded: true });
          await writeFirstRunSettings();
          console.info(`Settings cache created at ${path}`);
          return;
        }

        const { text, failed } = await readSettingsText(path);
        const content = failed ? ({ kind: "unusable" } as const) : parseSettingsFile(text);
        if (content.kind !== "usable") {
          if (content.kind === "unusable") await setAside(path, null);
          await startWithoutUsableFile(path);
          return;
        }
        if (content.wrongTyped.length > 0) {
          log.warn(
            "[load] [loadSettings] → Settings of the wrong type take their defaults",
            content.wrongTyped,
          );
          await setAside(path, text);
        }
        await applyFile(content);
      } catch (error) {
        // Start-up never stops on the settings: carry on with the defaults, but
        // write nothing, since the file may well be fine and only unreachable now.
        log.error("[load] [loadSettings] → Couldn't load the settings | ", error);
        if (!peers(get()).isLanguageLoaded) await changeLanguage("en", false).catch(() => undefined);
        set({ loaded: true });
        return;
      }

      await get().getLatestMinecraftVersions(true);
      await get().getLatestChangelogs();
      await get().saveSettings();
    },

    saveSettings: async (delay = 500) => {
      if (delay > 0) await sleep(delay);
      const shell = ports.shell();
      if (!shell.isDesktopShell()) {
        log.warn("[save] [saveSettings] → Settings can't be saved outside the desktop shell");
        return false;
      }
      try {
        const path = await settingsPath();
        await writeFileAtomic(shell.files, path, serializeSettings(get()));
        return true;
      } catch (error) {
        log.error("[save] [saveSettings] → Couldn't save the settings | ", error);
        return false;
      }
    },

    getLatestMinecraftVersions: async (force = false) => {
      if (get().minecraftVersions.length > 0 && !force) return;
      try {
        const list = await fetchGameVersions(ports.shell());
        if (!list) return;
        set({ minecraftVersions: list });
        await get().saveSettings(0);
      } catch (error) {
        log.error("[get] [getLatestMinecraftVersions] → Couldn't get the latest versions | ", error);
      }
    },

    getLatestChangelogs: async () => {
      if (get().changelogs.length > 0) return;
      try {
        const changelogs = await fetchChangelogs();
        if (!changelogs) return;
        set({ changelogs });
        await get().saveSettings(0);
      } catch (error) {
        log.error("[get] [getLatestChangelogs] → Couldn't get the latest changelogs | ", error);
      }
    },

    changeDebug: async (value) => {
      set({ debug: value });
      await get().saveSettings();
      ports.track("debugMode", value);
    },
    changeAutoImportPackIcon: async (value) => {
      set({ autoImportPackIcon: value });
      await get().saveSettings();
      ports.track("autoImportPackIcon", value);
    },
    changeAutoImportFile: async (value) => {
      set({ autoImportFile: value });
      await get().saveSettings();
      ports.track("autoImportFile", value);
    },
    changeAnimatedLayout: async (value) => {
      set({ animatedLayout: value });
      await get().saveSettings();
      ports.track("animatedLayout", value);
    },
    changeDeleteProjectEveryTime: (days) => {
      // The purge reads this value: only a real age in days is taken.
      if (typeof days !== "number" || !Number.isFinite(days) || days < 0) {
        log.warn("[settings] [changeDeleteProjectEveryTime] → Not a number of days", days);
        return;
      }
      set({ deleteProjectEveryTime: days });
      void get().saveSettings();
      ports.track("deleteProjectEveryTime", days);
    },
    changeProjectAuthors: (authors) => {
      set({ projectMetadataAuthors: [...authors] });
      void get().saveSettings();
    },
    setProjectAuthorsSelectedType: (type) => {
      set({ projectMetadataAuthorsSelectedType: type });
      void get().saveSettings();
    },
    changeProjectMetadataUrl: (url) => {
      set({ projectMetadataUrl: url });
      void get().saveSettings();
    },
  };
};
