import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import en from "@/dictionaries/en.json";
import { must } from "@/test/must";
import { translate, type Messages, type TranslationValues } from "@/lib/translate";
import { flushWrites } from "./persistence/atomicWrite";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { createTestStore } from "./testing/testStore";

const SETTINGS = `${APP_DATA}/settings.json`;
const NOW = new Date("2025-03-07T10:00:00.000Z");

const FIRST_RUN =
  '{"debug":false,"minecraftVersions":[{"value":"1.21.50","label":"1.21.50"},{"value":"1.21.40","label":"1.21.40"}],' +
  '"defaultPartnerArt":null,"defaultPartnerArtEnabled":false,"autoImportFile":false,"autoImportPackIcon":true,' +
  '"deleteProjectEveryTime":5,"language":"en","animatedLayout":true,"projectMetadataAuthors":[],' +
  '"projectMetadataAuthorsSelectedType":"OVERRIDE"}';

/** A file as the program writes it, with this purge age. */
const SOUND_FILE = (days: number) =>
  FIRST_RUN.replace('"deleteProjectEveryTime":5', `"deleteProjectEveryTime":${days}`);

/** What the program writes when it does not know the user's purge age. */
const WITHOUT_PURGE_AGE = FIRST_RUN.replace('"deleteProjectEveryTime":5,', "");

function setup(fileText?: string, locale = "es-ES", desktop = true) {
  const shell = fakeShell({
    get_bedrock_windows_versions: () => ({
      stable: "1.21.50.7",
      versions: ["1.21.40", "1.21.50.7", "1.21.60"],
    }),
  });
  shell.locale = async () => locale;
  shell.isDesktopShell = () => desktop;
  if (fileText !== undefined) shell.files.file(SETTINGS, fileText);
  return createTestStore(shell);
}

async function load(test: ReturnType<typeof setup>) {
  const loading = test.store.getState().loadSettings();
  await vi.runAllTimersAsync();
  await loading;
  await flushWrites();
}

const asideFiles = (test: ReturnType<typeof setup>) =>
  test.shell.files.paths().filter((path) => path.includes("settings.unusable-"));

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  // The first run writes its notes to the console.
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "info").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("loadSettings", () => {
  it("creates the first-run file in English whatever the locale", async () => {
    const test = setup(undefined, "fr-FR");
    await load(test);
    const state = test.store.getState();
    expect(state.language).toBe("en");
    expect(state.loaded).toBe(true);
    expect(test.shell.files.text(SETTINGS)).toBe(FIRST_RUN);
    expect(test.shell.files.paths().some((path) => path.endsWith(".tmp"))).toBe(false);
  });

  it.each([
    ["no file", undefined, "en"],
    ["a truncated file", '{"language":"fr",', "en"],
    ["a usable file", '{"language":"fr"}', "fr"],
  ])("loads the dictionary before the version lookup answers, with %s", async (_, fileText, language) => {
    const test = setup(fileText);
    let answer: (value: unknown) => void = () => undefined;
    test.shell.commands.get_bedrock_windows_versions = () => new Promise((resolve) => (answer = resolve));
    const loading = test.store.getState().loadSettings();
    await vi.waitFor(() => expect(test.store.getState().isLanguageLoaded).toBe(true));
    expect(test.store.getState().language).toBe(language);
    expect(test.store.getState().minecraftVersions).toEqual([]);

    answer({ stable: "1.21.50.7", versions: ["1.21.40", "1.21.50.7"] });
    await vi.runAllTimersAsync();
    await loading;
    await flushWrites();
    expect(JSON.parse(must(test.shell.files.text(SETTINGS)))).toMatchObject({
      language,
      minecraftVersions: [{ value: "1.21.50" }, { value: "1.21.40" }],
    });
  });

  it("writes the first-run file even when the page was shown before start-up was done", async () => {
    const test = setup();
    const store = test.store;
    // The language action answers a choice already in force without saving.
    store.setState({
      changeLanguage: async (code: string, save = true) => {
        const state = store.getState();
        if (state.isLanguageLoaded && state.language === code) return;
        store.setState({ language: code, isLanguageLoaded: true });
        if (save) await state.saveSettings();
      },
    });
    test.shell.commands.get_bedrock_windows_versions = () => {
      // The lookup outlasted the grace period: the page shows the English dictionary meanwhile.
      store.setState({ isLanguageLoaded: true, language: "en" });
      throw new Error("offline");
    };
    await load(test);
    expect(test.shell.files.text(SETTINGS)).toContain('"language":"en"');
  });

  it("writes nothing over a file it could not reach", async () => {
    const test = setup('{"language":"fr","debug":true}');
    test.shell.files.exists = async () => {
      throw new Error("the bridge is down");
    };
    await load(test);
    expect(test.store.getState().loaded).toBe(true);
    expect(test.shell.files.text(SETTINGS)).toBe('{"language":"fr","debug":true}');
  });

  it("takes a file with only a language and rewrites it with every key but the purge age it lacked", async () => {
    const test = setup('{"language":"fr"}');
    await load(test);
    const state = test.store.getState();
    expect(state).toMatchObject({ language: "fr", deleteProjectEveryTime: 5, loaded: true });
    expect(test.shell.files.text(SETTINGS)).toBe(
      WITHOUT_PURGE_AGE.replace('"language":"en"', '"language":"fr"'),
    );
    expect(test.events).toEqual([]);
  });

  it.each([
    ["es-ES", "es"],
    ["de-DE", "en"],
  ])("chooses the language of locale %s when the file has none", async (locale, language) => {
    const test = setup('{"debug":true}', locale);
    await load(test);
    expect(test.store.getState()).toMatchObject({ language, debug: true });
    expect(test.events).toEqual([["language", language]]);
  });

  it.each([
    ["truncated", '{"debug":true,"deleteProj', true],
    ["not an object", "[1,2,3]", true],
    ["empty", "", false],
    ["blank", " \n", false],
  ])("starts with defaults from a %s file, keeping an unusable one aside", async (_name, text, keptAside) => {
    const test = setup(text);
    await load(test);
    const aside = asideFiles(test);
    expect(aside).toHaveLength(keptAside ? 1 : 0);
    if (keptAside) expect(test.shell.files.text(aside[0])).toBe(text);
    expect(test.shell.files.text(SETTINGS)).toBe(WITHOUT_PURGE_AGE);
    expect(test.store.getState().loaded).toBe(false);
    expect(test.store.getState().logs.some((line) => line.level === "WARN")).toBe(true);
  });

  it("gives a field of the wrong type its default and keeps a copy of the file", async () => {
    const text = '{"deleteProjectEveryTime":null,"debug":"yes","autoImportPackIcon":false,"language":"fr"}';
    const test = setup(text);
    await load(test);
    expect(test.store.getState()).toMatchObject({
      deleteProjectEveryTime: 5,
      debug: false,
      autoImportPackIcon: false,
      language: "fr",
    });
    const aside = asideFiles(test);
    expect(aside.map((path) => test.shell.files.text(path))).toEqual([text]);
    // The age stays unknown on disk too: a later start never takes the default for the user's.
    expect(JSON.parse(must(test.shell.files.text(SETTINGS)))).not.toHaveProperty("deleteProjectEveryTime");
  });

  it.each(["-1", '"3"', "1e999", "true"])("never takes %s as a purge age", async (age) => {
    const test = setup(`{"deleteProjectEveryTime":${age}}`);
    await load(test);
    expect(test.store.getState().deleteProjectEveryTime).toBe(5);
  });

  it("reads the default partner art back from its path", async () => {
    const art = `${APP_DATA}/Assets/defaultPartnerArt.jpg`;
    const test = setup(JSON.stringify({ language: "en", defaultPartnerArt: { path: art, file: {} } }));
    test.shell.files.file(art, "jpeg bytes");
    await load(test);
    const loaded = test.store.getState().defaultPartnerArt;
    expect(loaded).toMatchObject({ path: art, virtual_path: `asset://localhost${art}` });
    expect(loaded?.file?.name).toBe("defaultPartnerArt.jpg");
    expect(loaded?.file?.type).toBe("image/png");
    expect(test.store.getState().defaultPartnerArtEnabled).toBe(false);
  });

  it("does nothing outside the desktop shell", async () => {
    const test = setup(undefined, "en-US", false);
    await load(test);
    expect(test.store.getState().loaded).toBe(false);
    expect(test.shell.files.operations).toEqual([]);
  });
});

describe("settings files that fail", () => {
  /** The store's texts in English, as the language slice gives them. */
  const speakEnglish = (test: ReturnType<typeof setup>) =>
    test.store.setState({
      t: (key: string, values?: TranslationValues) => translate(en as Messages, key, values),
    });

  it("sets a huge file aside unread and says so once a dictionary is in", async () => {
    const huge = `{"language":"fr","minecraftVersions":[${'"1.21.0",'.repeat(150_000)}"1.21.1"]}`;
    const test = setup(huge);
    speakEnglish(test);
    const read = vi.spyOn(test.shell.files, "readTextFile");
    const warning = vi.spyOn(toast, "warning");
    await load(test);
    expect(read).not.toHaveBeenCalledWith(SETTINGS);
    const [aside] = asideFiles(test);
    expect(test.shell.files.text(aside)).toBe(huge);
    expect(test.shell.files.text(SETTINGS)).toBe(WITHOUT_PURGE_AGE);
    expect(test.store.getState().isLanguageLoaded).toBe(true);
    const name = aside.slice(aside.lastIndexOf("/") + 1);
    expect(warning).toHaveBeenCalledWith(expect.stringContaining(name), { id: "settings-unusable" });
    expect(warning.mock.calls[0][0]).not.toMatch(/^settings\./);
  });

  it("shows why a save failed and leaves the file on disk as it was", async () => {
    const stored = SOUND_FILE(30);
    const test = setup(stored);
    speakEnglish(test);
    await load(test);
    const error = vi.spyOn(toast, "error");
    test.shell.files.writeTextFile = async () => {
      throw Object.assign(new Error("No space left on device (os error 28)"), { code: "ENOSPC" });
    };
    const saving = test.store.getState().changeDebug(true);
    await vi.runAllTimersAsync();
    await saving;
    await flushWrites();
    expect(error).toHaveBeenCalledWith(
      "Your settings couldn't be saved: No space left on device (os error 28). The settings file on disk was left as it was.",
      { id: "settings-save-failed" },
    );
    expect(test.shell.files.text(SETTINGS)).toBe(stored);
    expect(test.shell.files.paths().filter((path) => path.endsWith(".tmp"))).toEqual([]);
  });
});

describe("the purge after loading the settings", () => {
  const OLD_PROJECT = `${APP_DATA}/Projects/11111111-2222-4333-8444-555555555555`;
  const DAY = 86_400_000;

  /** Loads the settings of one start and runs the purge as start-up does; true when the project survived. */
  async function startWith(test: ReturnType<typeof setup>): Promise<boolean> {
    await load(test);
    await test.store.getState().purgeOldProjects();
    return test.shell.files.nodes.has(OLD_PROJECT);
  }

  const unreadable = (test: ReturnType<typeof setup>) => {
    const read = test.shell.files.readTextFile.bind(test.shell.files);
    test.shell.files.readTextFile = async (path) => {
      if (path === SETTINGS) throw Object.assign(new Error("Permission denied"), { code: "EACCES" });
      return read(path);
    };
  };

  it.each([
    ["a missing", undefined],
    ["an empty", ""],
    ["an unparsable", '{"deleteProjectEveryTime":365,"language":'],
    ["a non-object", "[365]"],
    ["an unreadable", SOUND_FILE(365), unreadable],
    ["a wrong-typed", SOUND_FILE(365).replace("365", '"365"')],
  ] as const)(
    "purges nothing after %s settings file, at this start or the next",
    async (_what, text, spoil?) => {
      const test = setup(text);
      spoil?.(test);
      test.shell.files.dir(OLD_PROJECT, NOW.getTime() - 30 * DAY);
      expect(await startWith(test)).toBe(true);

      // The next start reads what this one wrote.
      const next = setup(test.shell.files.text(SETTINGS));
      next.shell.files.dir(OLD_PROJECT, NOW.getTime() - 30 * DAY);
      if (text !== undefined) expect(await startWith(next)).toBe(true);
    },
  );

  it("purges by an age read from a sound file or chosen by the user", async () => {
    const keeping = setup(SOUND_FILE(365));
    keeping.shell.files.dir(OLD_PROJECT, NOW.getTime() - 30 * DAY);
    expect(await startWith(keeping)).toBe(true);

    const purging = setup(SOUND_FILE(20));
    purging.shell.files.dir(OLD_PROJECT, NOW.getTime() - 30 * DAY);
    expect(await startWith(purging)).toBe(false);

    const chosen = setup("");
    chosen.shell.files.dir(OLD_PROJECT, NOW.getTime() - 30 * DAY);
    expect(await startWith(chosen)).toBe(true);
    chosen.store.getState().changeDeleteProjectEveryTime(7);
    await chosen.store.getState().purgeOldProjects();
    expect(chosen.shell.files.nodes.has(OLD_PROJECT)).toBe(false);
  });
});

describe("settings setters", () => {
  it("write every change, the last state last, and send their usage events", async () => {
    const test = setup("{}");
    const { changeDebug, changeDeleteProjectEveryTime, changeProjectMetadataUrl } = test.store.getState();
    const debug = changeDebug(true);
    changeDeleteProjectEveryTime(0);
    changeProjectMetadataUrl("https://example.org");
    await vi.runAllTimersAsync();
    await debug;
    await flushWrites();
    const written = JSON.parse(must(test.shell.files.text(SETTINGS)));
    expect(written).toMatchObject({
      debug: true,
      deleteProjectEveryTime: 0,
      projectMetadataUrl: "https://example.org",
    });
    expect(Object.keys(written).at(-1)).toBe("projectMetadataUrl");
    expect(test.events).toEqual([
      ["deleteProjectEveryTime", 0],
      ["debugMode", true],
    ]);
  });

  it("refuses a purge age that is not a number of days", () => {
    const test = setup("{}");
    test.store.getState().changeDeleteProjectEveryTime(Number.NaN);
    expect(test.store.getState().deleteProjectEveryTime).toBe(5);
  });

  it("saveSettings answers false outside the shell", async () => {
    const test = setup(undefined, "en-US", false);
    const saving = test.store.getState().saveSettings(0);
    await vi.runAllTimersAsync();
    expect(await saving).toBe(false);
  });
});
