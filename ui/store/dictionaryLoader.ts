import type { Messages } from "@/lib/translate";

// Each dictionary is its own chunk, fetched the first time it is needed.
const dictionaries: Record<string, () => Promise<{ default: unknown }>> = {
  en: () => import("@/dictionaries/en.json"),
  es: () => import("@/dictionaries/es.json"),
  fr: () => import("@/dictionaries/fr.json"),
};

/** Where the page keeps the language it showed last: a hint only, the settings file decides. */
export const LAST_LANGUAGE_KEY = "tessivar.lastLanguage";

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The dictionary of a language; rejects for a language without one. */
export async function loadDictionary(code: string): Promise<Messages> {
  if (!Object.hasOwn(dictionaries, code)) throw new Error(`No dictionary for language "${code}"`);
  const module = await dictionaries[code]();
  return module.default as Messages;
}

/** Notes the language shown, for the next start's early fetch. */
export function rememberLanguage(code: string): void {
  try {
    storage()?.setItem(LAST_LANGUAGE_KEY, code);
  } catch {
    // Only a hint: a full or missing storage costs the next start one early fetch.
  }
}

/**
 * Starts fetching the dictionary shown last (English on a first start) while the
 * settings are still being read, so that the page's wait for them is not followed
 * by a wait for the dictionary. The settings' language still decides what is shown.
 * Gives the language fetched.
 */
export function prefetchLastDictionary(): string {
  let stored: string | null = null;
  try {
    stored = storage()?.getItem(LAST_LANGUAGE_KEY) ?? null;
  } catch {
    stored = null;
  }
  const code = stored !== null && Object.hasOwn(dictionaries, stored) ? stored : "en";
  void loadDictionary(code).catch(() => undefined);
  return code;
}
