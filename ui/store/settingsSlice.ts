import { toast } from "sonner";
import { createDefaultSettings } from "@/model/defaults";
import type { Art } from "@/model/types";
import { toVersionOptions } from "@/model/versions";
import { storeLog } from "@/lib/log/storeLog";
import { writeFileAtomic } from "./persistence/atomicWrite";
import { joinPath, SETTINGS_FILE } from "@/model/paths";
import {
  asideName,
  parseSettingsFile,
  serializeSettings,
  type PurgeAgeTrust,
  type SettingsFileContent,
} from "./persistence/settingsFile";
import { ports } from "@/lib/ports";
import { fetchChangelogs } from "./services/changelog";
import { fetchGameVersions } from "./services/gameVersions";
import type { AppState, SliceCreator } from "./state/appState";
import type { SettingsSlice } from "./state/settingsState";
export type { SettingsSlice } from "./state/settingsState";

const SUPPORTED_LANGUAGES = ["en", "es", "fr"] as const;

/**
 * A settings file the program writes is a few kilobytes; anything past this is
 * no file of ours and is set aside unread rather than pulled through the bridge.
 */
export const SETTINGS_FILE_MAX_BYTES = 1024 * 1024;

export const SETTINGS_SAVE_FAILED_TOAST_ID = "settings-save-failed";
export const SETTINGS_UNUSABLE_TOAST_ID = "settings-unusable";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The part of the system locale before the first "-", when it is a language we have. */
export function languageFromLocale(locale: string | null | undefined): string {
  const code = (locale ?? "").split("-")[0].toLowerCase();
  return (SUPPORTED_LANGUAGES as readonly string[]).includes(code) ? code : "en";
}

async function settingsPath(): Promise<string> {
  return joinPath(await ports.shell().appDataDir(), SETTINGS_FILE);
}

/**
 * Whether the settings file is there, and its size (null when it cannot be
 * looked at): both asked at once, since each is a round trip to the shell before the first paint.
 */
async function lookAtSettingsFile(path: string): Promise<{ present: boolean; size: number | null }> {
  const files = ports.shell().files;
  const [present, size] = await Promise.all([
    files.exists(path),
    files.lstat(path).then(
      (info) => info.size,
      () => null,
    ),
  ]);
  return { present, size };
}

async function readSettingsText(
  path: string,
  size: number | null,
): Promise<{ text: string; failed: boolean }> {
  if (size === null || size > SETTINGS_FILE_MAX_BYTES) return { text: "", failed: true };
  try {
    return { text: await ports.shell().files.readTextFile(path), failed: false };
  } catch {
    return { text: "", failed: true };
  }
}

export const createSettingsSlice: SliceCreator<SettingsSlice> = (set, get) => {
  const log = storeLog(get);

  const changeLanguage = (code: string, save: boolean): Promise<void> => get().changeLanguage(code, save);

  /** Keeps the user's file under a new name before defaults replace it; the new name, or null. */
  const setAside = async (path: string, content: string | null): Promise<string | null> => {
    const files = ports.shell().files;
    const aside = asideName(path, new Date());
    try {
      if (content === null) await files.rename(path, aside);
      else await writeFileAtomic(files, aside, content);
      log.warn("[load] [loadSettings] → Kept the unusable settings file as", aside);
      return aside;
    } catch (error) {
      log.error("[load] [loadSettings] → Couldn't keep the unusable settings file aside | ", error);
      return null;
    }
  };

  const say = (key: string, values?: Record<string, string>) => get().t(key, values);

  /** A first start: English, the lookups, and a settings file written with the defaults. */
  const startFirstRun = async (path: string): Promise<void> => {
    console.warn(`Couldn't find the settings file at ${path}, creating a new one...`);
    await changeLanguage("en", false);
    await get().getLatestMinecraftVersions();
    await get().getLatestChangelogs();
    set({ loaded: true, purgeAgeTrust: "kept" });
    await get().saveSettings();
    console.info(`Settings cache created at ${path}`);
  };

  // The page waits for a dictionary only, so it comes first and the lookups run behind the shown page.
  const startWithoutUsableFile = async (path: string): Promise<void> => {
    log.warn(`[load] [loadSettings] Couldn't find the settings file at ${path}, creating a new one...`);
    await changeLanguage("en", false);
    await get().getLatestMinecraftVersions();
    await get().getLatestChangelogs();
    await get().saveSettings();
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
    const { fields, wrongTyped } = content;
    // Only an age read from a file that parsed as written lets the purge delete anything.
    const purgeAgeTrust: PurgeAgeTrust =
      fields.deleteProjectEveryTime === undefined ? "none" : wrongTyped.length === 0 ? "trusted" : "kept";
    const defaults = createDefaultSettings();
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
    // Before the partner art, which the first paint does not need.
    await changeLanguage(language, false);
    const defaultPartnerArt = await defaultPartnerArtFrom(fields.defaultPartnerArt);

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
      purgeAgeTrust,
      loaded: true,
    };
    set(values);
  };

  return {
    ...createDefaultSettings(),
    purgeAgeTrust: "none",

    loadSettings: async () => {
      if (get().loaded || get().isLanguageLoaded) return;
      log.debug("[DEBUG] [load] [loadSettings] → Loading Settings...");
      const shell = ports.shell();
      if (!shell.isDesktopShell()) return;

      let path = SETTINGS_FILE;
      try {
        path = await settingsPath();
        const { present, size } = await lookAtSettingsFile(path);
        if (!present) {
          await startFirstRun(path);
          return;
        }

        const { text, failed } = await readSettingsText(path, size);
        const content = failed ? ({ kind: "unusable" } as const) : parseSettingsFile(text);
        if (content.kind !== "usable") {
          const aside = content.kind === "unusable" ? await setAside(path, null) : null;
          await startWithoutUsableFile(path);
          // Said once a dictionary is in: the defaults replaced what the user had.
          if (aside) {
            const file = aside.slice(aside.lastIndexOf("/") + 1);
            toast.warning(say("settings.unusableFile", { file }), { id: SETTINGS_UNUSABLE_TOAST_ID });
          }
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
        if (!get().isLanguageLoaded) await changeLanguage("en", false).catch(() => undefined);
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
        await writeFileAtomic(shell.files, path, serializeSettings(get(), get().purgeAgeTrust));
        return true;
      } catch (error) {
        log.error("[save] [saveSettings] → Couldn't save the settings | ", error);
        // A full or read-only disk must not pass in silence; the file on disk is untouched.
        const reason = error instanceof Error ? error.message : String(error);
        toast.error(say("settings.saveFailed", { reason }), { id: SETTINGS_SAVE_FAILED_TOAST_ID });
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

    changelogProblem: null,
    getLatestChangelogs: async () => {
      if (get().changelogs.length > 0) return;
      try {
        const changelogs = await fetchChangelogs();
        if (!changelogs) {
          set({ changelogProblem: "noService" });
          return;
        }
        set({ changelogs, changelogProblem: null });
        await get().saveSettings(0);
      } catch (error) {
        log.error("[get] [getLatestChangelogs] → Couldn't get the latest changelogs | ", error);
        set({ changelogProblem: "failed" });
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
      set({ deleteProjectEveryTime: days, purgeAgeTrust: "trusted" });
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
