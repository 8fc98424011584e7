import type { Messages, TranslationValues } from "@/lib/translate";

export interface LanguageSlice {
  /** The code asked for last ("en" at start); kept even when English was loaded in its place. */
  language: string;
  /** The loaded dictionary; empty until one is loaded. */
  messages: Messages;
  isLanguageLoaded: boolean;
  /** The text of a key, with its placeholders filled; the key itself when there is no text. */
  t: (key: string, values?: TranslationValues) => string;
  /** Loads the dictionary of a language and, unless `save` is false, writes the settings. */
  changeLanguage: (code: string, save?: boolean) => Promise<void>;
}
