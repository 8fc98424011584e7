import type { Messages } from "@/lib/translate";

// Each dictionary is its own chunk, fetched the first time it is needed.
const dictionaries: Record<string, () => Promise<{ default: unknown }>> = {
  en: () => import("@/dictionaries/en.json"),
  es: () => import("@/dictionaries/es.json"),
  fr: () => import("@/dictionaries/fr.json"),
};

/** The dictionary of a language; rejects for a language without one. */
export async function loadDictionary(code: string): Promise<Messages> {
  if (!Object.hasOwn(dictionaries, code)) throw new Error(`No dictionary for language "${code}"`);
  const module = await dictionaries[code]();
  return module.default as Messages;
}
