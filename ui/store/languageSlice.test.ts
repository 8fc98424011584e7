// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import en from "@/dictionaries/en.json";
import fr from "@/dictionaries/fr.json";
import * as loader from "./dictionaryLoader";
import { useAppStore } from "./index";
import type { Messages } from "@/lib/translate";

const initial = useAppStore.getState();

describe("changeLanguage", () => {
  let saveSettings: ReturnType<typeof vi.fn<() => Promise<boolean>>>;

  beforeEach(() => {
    saveSettings = vi.fn(() => Promise.resolve(true));
    useAppStore.setState(
      { ...initial, language: "en", messages: {}, isLanguageLoaded: false, saveSettings },
      true,
    );
  });

  it("loads the dictionary, looks texts up in it and saves unless told not to", async () => {
    await useAppStore.getState().changeLanguage("fr", false);
    expect(useAppStore.getState()).toMatchObject({ language: "fr", isLanguageLoaded: true });
    expect(useAppStore.getState().t("home.start")).toBe(fr.home.start);
    expect(saveSettings).not.toHaveBeenCalled();

    await useAppStore.getState().changeLanguage("es");
    expect(useAppStore.getState().t("home.none")).toBe("Ninguno");
    expect(saveSettings).toHaveBeenCalledTimes(1);
  });

  it("does nothing, and writes nothing, for the language already loaded", async () => {
    await useAppStore.getState().changeLanguage("fr", false);
    const messages = useAppStore.getState().messages;
    await useAppStore.getState().changeLanguage("fr");
    expect(useAppStore.getState().messages).toBe(messages);
    expect(saveSettings).not.toHaveBeenCalled();
  });

  it("falls back to English for an unknown code but keeps the code asked for", async () => {
    await useAppStore.getState().changeLanguage("de", false);
    expect(useAppStore.getState().language).toBe("de");
    expect(useAppStore.getState().t("home.start")).toBe(en.home.start);
  });

  describe("when dictionaries arrive out of order", () => {
    // Dictionaries that arrive only when the test releases them.
    function deferLoads() {
      const pending = new Map<string, (messages: Messages) => void>();
      vi.spyOn(loader, "loadDictionary").mockImplementation(
        (code) => new Promise<Messages>((resolve) => pending.set(code, resolve)),
      );
      return (code: string, text: string) => pending.get(code)?.({ home: { start: text } });
    }

    it("lets a later choice win over an earlier one whose dictionary arrives late", async () => {
      const release = deferLoads();
      const { changeLanguage } = useAppStore.getState();
      const first = changeLanguage("es", false);
      const second = changeLanguage("fr", false);
      release("fr", "Commencer");
      release("es", "Empezar");
      await Promise.all([first, second]);
      expect(useAppStore.getState().language).toBe("fr");
      expect(useAppStore.getState().t("home.start")).toBe("Commencer");
      vi.restoreAllMocks();
    });

    it("keeps the language shown when it is asked for again while another one loads", async () => {
      await useAppStore.getState().changeLanguage("fr", false);
      const release = deferLoads();
      const pending = useAppStore.getState().changeLanguage("es", false);
      await useAppStore.getState().changeLanguage("fr", false);
      release("es", "Empezar");
      await pending;
      expect(useAppStore.getState().language).toBe("fr");
      expect(useAppStore.getState().t("home.start")).toBe(fr.home.start);
      vi.restoreAllMocks();
    });
  });
});

describe("the dictionary fetched early at start", () => {
  beforeEach(() => {
    localStorage.clear();
    useAppStore.setState({ ...initial, language: "en", messages: {}, isLanguageLoaded: false }, true);
  });

  it("is the one of the language shown last", async () => {
    await useAppStore.getState().changeLanguage("fr", false);
    expect(loader.prefetchLastDictionary()).toBe("fr");
  });

  it.each([
    ["nothing stored (a first start)", () => undefined],
    ["a language without a dictionary", () => localStorage.setItem(loader.LAST_LANGUAGE_KEY, "de")],
    [
      "a storage that cannot be read",
      () =>
        vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
          throw new Error("denied");
        }),
    ],
  ])("is English after %s", (_, arrange) => {
    arrange();
    expect(loader.prefetchLastDictionary()).toBe("en");
    vi.restoreAllMocks();
  });
});
