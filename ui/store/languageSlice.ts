import { LogManager } from "@/lib/log/LogManager";
import { loadDictionary, rememberLanguage } from "./dictionaryLoader";
import { translate, type Messages } from "@/lib/translate";
import type { SliceCreator } from "./state/appState";
import type { LanguageSlice } from "./state/languageState";
export type { LanguageSlice } from "./state/languageState";

/** Languages of the user interface, in the order the language selector lists them. */
export const AVAILABLE_LANGUAGES = ["en", "es", "fr"] as const;
export type Language = (typeof AVAILABLE_LANGUAGES)[number];

/** Names of the languages in their own language. */
export const LANGUAGE_LABELS: Record<Language, string> = {
  en: "English",
  es: "Español",
  fr: "Français",
};

export function isLanguage(code: unknown): code is Language {
  return typeof code === "string" && (AVAILABLE_LANGUAGES as readonly string[]).includes(code);
}

export const createLanguageSlice: SliceCreator<LanguageSlice> = (set, get) => {
  // Numbers each request, so that a dictionary arriving after a later choice is dropped.
  let latestRequest = 0;

  return {
    language: "en",
    messages: {},
    isLanguageLoaded: false,
    t: (key, values) => translate(get().messages, key, values),
    changeLanguage: async (code, save = true) => {
      const request = ++latestRequest;
      const { isLanguageLoaded, language } = get();
      if (isLanguageLoaded && code === language) return;

      let messages: Messages;
      try {
        messages = await loadDictionary(code);
      } catch {
        void LogManager.warn("Loading Default Messages for EN_US");
        messages = await loadDictionary("en").catch((): Messages => ({}));
      }
      if (request !== latestRequest) return;

      set({ language: code, messages, isLanguageLoaded: true });
      rememberLanguage(code);
      if (save) await get().saveSettings();
    },
  };
};
