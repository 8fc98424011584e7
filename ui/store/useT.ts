import { useCallback } from "react";
import { useAppStore } from "./index";
import { translate, type TranslationValues } from "@/lib/translate";

/**
 * The text lookup for components. Subscribes to the loaded dictionary, so every
 * text is looked up again when the language changes.
 */
export function useT(): (key: string, values?: TranslationValues) => string {
  const messages = useAppStore((state) => state.messages);
  return useCallback(
    (key: string, values?: TranslationValues) => translate(messages, key, values),
    [messages],
  );
}
