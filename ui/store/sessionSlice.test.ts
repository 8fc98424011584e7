import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import en from "@/dictionaries/en.json";
import { translate, type Messages, type TranslationValues } from "@/lib/translate";
import { must } from "@/test/must";
import { flushWrites } from "./persistence/atomicWrite";
import { APP_DATA, fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import { createTestStore } from "./testing/testStore";

const SESSION_ID = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";
const PROJECT_ID = "0b6f2c9e-6d0e-4d8b-9f44-2a1d3c5e7f80";
const SESSION = `${APP_DATA}/Sessions/${SESSION_ID}/session.json`;
const PROJECT = `${APP_DATA}/Projects/${PROJECT_ID}/project.json`;
const NOW = Date.UTC(2025, 2, 7, 10);

// What the native layer writes at start: four keys, two-space indentation.
const NATIVE =
  `{\n  "uuid": "${SESSION_ID}",\n  "date": "2025-03-07",\n  "changed": false,\n` +
  `  "app_data_path": "${APP_DATA}"\n}`;

const TEXT = '{"packTextLanguage":"en_US.lang","packName":"","packDescription":"","translations":[]}';
const SKIN_PROJECT =
  `{"uuid":"${PROJECT_ID}","packType":"skin","addonPack":null,"dateCreated":${NOW},"dateUpdated":${NOW + 1},` +
  '"worldPack":null,"dynamicWorldPack":null,"skinPack":{"manifest":{"format_version":2,' +
  '"header":{"name":"pack.name","uuid":"","version":[1,0,0]},' +
  '"modules":[{"type":"skin_pack","uuid":"","version":[1,0,0]}],"metadata":{}},"skinList":[],' +
  '"skinsJSON":{"skins":[],"serialize_name":"","localization_name":""},"skinResolution":null,' +
  `"texts":[${TEXT}],"defaultLangIndex":0,"importType":"UNKNOWN"},"texturePack":null,` +
  '"arts":{"keyArt":null,"partnerArt":{"url_blob_path":"blob:copy","file":{},"path":"/data/Assets/defaultPartnerArt.jpg",' +
  '"virtual_path":"asset://art"},"panorama":null,"packIcon":null,"thumbnail":null,"worldIcon":null,' +
  '"resourcePackIcon":null,"behaviorPackIcon":null,"textureIcon":null,"marketingArts":[],"storeArts":[]},' +
  '"paths":{"basePath":"","outPath":"","fileOrFolderPath":""},"packAnalysis":null,"initialAnalyzeResult":null,' +
  '"creationType":"new"}';

function setup({ sessionId = SESSION_ID, native = NATIVE as string | null } = {}) {
  const shell = fakeShell({ get_session_uuid: () => sessionId });
  if (native !== null) shell.files.file(SESSION, native);
  return createTestStore(shell);
}

/** Every `exists` below `prefix` fails with the system's words, as on a folder that cannot be read. */
function failExists(shell: FakeShell, prefix: string, words: string): void {
  const exists = shell.files.exists.bind(shell.files);
  shell.files.exists = async (path) => {
    if (path.startsWith(prefix)) throw new Error(`cannot stat: ${words}`);
    return exists(path);
  };
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  vi.spyOn(crypto, "randomUUID").mockReturnValue(PROJECT_ID);
  vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:copy");
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("session and project files", () => {
  it("save a project chosen before the session had loaded, keeping the native keys", async () => {
    const { store, shell } = setup();
    await store.getState().createProject("skin");
    await flushWrites();
    const record = JSON.parse(must(shell.files.text(SESSION)));
    expect(record.project.packType).toBe("skin");
    expect(record.date).toBe("2025-03-07");
    expect(record.app_data_path).toBe(APP_DATA);
    expect(shell.files.text(PROJECT)).toBeDefined();
  });

  it("rewrite the native record with the project last, four spaces, and project.json compact", async () => {
    const { store, shell } = setup();
    const art = new File([new Uint8Array([1])], "defaultPartnerArt.jpg");
    store.setState({
      defaultPartnerArt: {
        url_blob_path: "",
        file: art,
        path: "/data/Assets/defaultPartnerArt.jpg",
        virtual_path: "asset://art",
      },
    });
    await store.getState().loadSession();
    await store.getState().createProject("skin");
    await flushWrites();

    expect(shell.files.text(PROJECT)).toBe(SKIN_PROJECT);
    // The session is written first, before saveProject stamps dateUpdated.
    const sessionProject = { ...JSON.parse(SKIN_PROJECT), dateUpdated: NOW };
    const project = JSON.stringify(sessionProject, null, 4).replace(/\n/g, "\n    ");
    expect(shell.files.text(SESSION)).toBe(
      `{\n    "uuid": "${SESSION_ID}",\n    "date": "2025-03-07",\n    "changed": false,\n` +
        `    "app_data_path": "${APP_DATA}",\n    "project": ${project}\n}`,
    );

    await store.getState().createProject("skin");
    await flushWrites();
    expect(shell.files.text(SESSION)).toBe(
      `{\n    "uuid": "${SESSION_ID}",\n    "date": "2025-03-07",\n    "changed": false,\n` +
        `    "app_data_path": "${APP_DATA}",\n    "project": null\n}`,
    );
    expect(shell.files.nodes.has(`${APP_DATA}/Projects/${PROJECT_ID}`)).toBe(false);
  });

  it("creates a missing session file with the id and changed false", async () => {
    const { store, shell } = setup({ native: null });
    await store.getState().loadSession();
    await flushWrites();
    expect(shell.files.text(SESSION)).toBe(
      `{\n    "uuid": "${SESSION_ID}",\n    "changed": false,\n    "project": null\n}`,
    );
    expect(store.getState().loadedSession).toBe(true);
  });

  it("writes a new record over a session file that does not parse", async () => {
    const { store, shell } = setup({ native: '{"uuid": "trunc' });
    await store.getState().loadSession();
    expect(store.getState().session).toBeNull();
    await store.getState().saveSession();
    await flushWrites();
    expect(JSON.parse(must(shell.files.text(SESSION)))).toEqual({
      uuid: SESSION_ID,
      changed: false,
      project: null,
    });
  });

  it("asks for the session id again at every save until one comes", async () => {
    const { store, shell } = setup({ sessionId: "", native: null });
    await store.getState().loadSession();
    expect(await store.getState().saveSession()).toBe(false);
    shell.commands.get_session_uuid = () => SESSION_ID;
    expect(await store.getState().saveSession()).toBe(true);
    expect(store.getState().sessionUUID).toBe(SESSION_ID);
    expect(shell.invoked.filter((command) => command === "get_session_uuid")).toHaveLength(3);
  });

  it("never writes under a session id that is not a plain uuid", async () => {
    const { store, shell } = setup({ sessionId: "../../evil", native: null });
    await store.getState().loadSession();
    await store.getState().saveAllData();
    expect(shell.files.operations).toEqual([]);
  });

  it("keeps the last state in project.json and makes dateUpdated grow", async () => {
    const { store, shell } = setup();
    await store.getState().loadSession();
    await store.getState().createProject("world");
    const first = must(store.getState().project).dateUpdated;
    store.getState().updateTextName("WORLD", "Castle");
    await Promise.all([store.getState().saveProject(), store.getState().saveProject()]);
    await flushWrites();
    const saved = JSON.parse(must(shell.files.text(`${APP_DATA}/Projects/${PROJECT_ID}/project.json`)));
    expect(saved.worldPack.world.texts[0].packName).toBe("Castle");
    expect(saved.dateUpdated).toBeGreaterThan(first);
    expect(saved.dateUpdated).toBe(must(store.getState().project).dateUpdated);
  });
});

describe("a save that fails", () => {
  it.each([
    [
      "No space left on device (os error 28)",
      "Your project couldn't be saved: the disk is full. Free some space and save again (File > Save File); your changes are still open here.",
    ],
    [
      "fs.write_text_file: Permission denied",
      `Your project couldn't be saved: the program cannot write to its data folder ${APP_DATA}. Check the folder's permissions and save again (File > Save File); your changes are still open here.`,
    ],
    [
      "Input/output error",
      "Your project couldn't be saved: Input/output error. Your changes are still open here; save again with File > Save File.",
    ],
  ])("says why (%s), answers false and keeps the edit in the store", async (reason, message) => {
    const { store, shell } = setup();
    store.setState({
      t: (key: string, values?: TranslationValues) => translate(en as Messages, key, values),
    });
    await store.getState().loadSession();
    await store.getState().createProject("world");
    await flushWrites();
    const error = vi.spyOn(toast, "error").mockImplementation(() => "");
    const dismiss = vi.spyOn(toast, "dismiss").mockImplementation(() => "");
    const write = shell.files.writeTextFile.bind(shell.files);
    shell.files.writeTextFile = async () => {
      throw new Error(reason);
    };
    store.getState().updateTextName("WORLD", "Castle");
    expect(await store.getState().saveAllData()).toBe(false);
    expect(error).toHaveBeenCalledWith(message, { id: "project-save-failed", duration: Infinity });
    expect(must(store.getState().project).worldPack?.world.texts[0].packName).toBe("Castle");
    expect(shell.files.text(PROJECT)).not.toContain("Castle");
    expect(shell.files.paths().filter((path) => path.endsWith(".tmp"))).toEqual([]);

    // Once the disk has room again the next save writes the edit, and the message goes.
    shell.files.writeTextFile = write;
    expect(await store.getState().saveAllData()).toBe(true);
    await flushWrites();
    expect(shell.files.text(PROJECT)).toContain("Castle");
    expect(dismiss).toHaveBeenCalledWith("project-save-failed");
  });

  const SESSION_UNREAD = (reason: string) =>
    `Your project couldn't be saved: the record of this session could not be read (${reason}). Your changes are still open here; save again with File > Save File.`;
  const NOT_WRITABLE = `Your project couldn't be saved: the program cannot write to its data folder ${APP_DATA}. Check the folder's permissions and save again (File > Save File); your changes are still open here.`;

  // A session that did not load writes no session record over the native one;
  // the project's own record is written where its folder can be.
  it.each([
    {
      cause: "the session id command fails",
      spoil: (shell: FakeShell) => {
        shell.commands.get_session_uuid = () => {
          throw new Error("Command get_session_uuid not found");
        };
      },
      message: SESSION_UNREAD("Command get_session_uuid not found"),
      projectWritten: true,
    },
    {
      cause: "no session id comes",
      spoil: (shell: FakeShell) => void (shell.commands.get_session_uuid = () => ""),
      message: SESSION_UNREAD("the program gave no usable id for this session"),
      projectWritten: true,
    },
    {
      cause: "the session folder cannot be read",
      spoil: (shell: FakeShell) => failExists(shell, `${APP_DATA}/Sessions/`, "Input/output error"),
      message: SESSION_UNREAD("cannot stat: Input/output error"),
      projectWritten: true,
    },
    {
      cause: "the data folder cannot be read",
      spoil: (shell: FakeShell) => failExists(shell, `${APP_DATA}/`, "Permission denied"),
      message: NOT_WRITABLE,
      projectWritten: false,
    },
  ])("when $cause: says why, answers false, and the next save once it is gone writes both", async (row) => {
    const { store, shell } = setup();
    store.setState({
      t: (key: string, values?: TranslationValues) => translate(en as Messages, key, values),
    });
    const healthy = { ...shell.commands };
    const exists = shell.files.exists.bind(shell.files);
    row.spoil(shell);
    const error = vi.spyOn(toast, "error").mockImplementation(() => "");
    const dismiss = vi.spyOn(toast, "dismiss").mockImplementation(() => "");
    await store.getState().loadSession();
    expect(store.getState().loadedSession).toBe(false);
    await store.getState().createProject("world");
    store.getState().updateTextName("WORLD", "Castle");

    expect(await store.getState().saveAllData()).toBe(false);
    await flushWrites();
    expect(error).toHaveBeenLastCalledWith(row.message, { id: "project-save-failed", duration: Infinity });
    expect(must(store.getState().project).worldPack?.world.texts[0].packName).toBe("Castle");
    expect(shell.files.text(SESSION)).toBe(NATIVE);
    expect(shell.files.text(PROJECT)?.includes("Castle") ?? false).toBe(row.projectWritten);
    expect(dismiss).not.toHaveBeenCalled();

    shell.commands = healthy;
    shell.files.exists = exists;
    expect(await store.getState().saveAllData()).toBe(true);
    await flushWrites();
    const record = JSON.parse(must(shell.files.text(SESSION)));
    expect(record.date).toBe("2025-03-07");
    expect(record.project.worldPack.world.texts[0].packName).toBe("Castle");
    expect(shell.files.text(PROJECT)).toContain("Castle");
    expect(dismiss).toHaveBeenCalledWith("project-save-failed");
  });

  it("has nothing to write outside the desktop shell, or without a project, and is no failure then", async () => {
    const outside = fakeShell();
    outside.isDesktopShell = () => false;
    expect(await createTestStore(outside).store.getState().saveAllData()).toBe(true);

    const { store, shell } = setup({ sessionId: "" });
    const error = vi.spyOn(toast, "error").mockImplementation(() => "");
    await store.getState().loadSession();
    expect(await store.getState().saveAllData()).toBe(true);
    expect(error).not.toHaveBeenCalled();
    expect(shell.files.operations).toEqual([]);
  });
});

describe("isEditing and resetSession", () => {
  it("tells which parts are edited and resets the editing state only", async () => {
    const { store } = setup();
    await store.getState().createProject("world");
    const { isEditing } = store.getState();
    expect([isEditing(), isEditing("world"), isEditing("skin"), isEditing("none")]).toEqual([
      true,
      true,
      false,
      true,
    ]);
    store.setState({ defaultPartnerArtEnabled: true, sessionUUID: SESSION_ID });
    store.getState().resetSession();
    expect(store.getState()).toMatchObject({
      project: null,
      outputLogs: [],
      defaultPartnerArtEnabled: true,
      sessionUUID: SESSION_ID,
    });
    expect(store.getState().isEditing()).toBe(false);
  });
});

describe("purge through the store", () => {
  it("keeps the open project and uses the age in the settings", async () => {
    const { store, shell } = setup();
    await store.getState().loadSession();
    await store.getState().createProject("skin");
    const other = `${APP_DATA}/Projects/11111111-2222-4333-8444-555555555555`;
    shell.files.dir(other, NOW - 1000);
    shell.files.dir(`${APP_DATA}/Projects/${PROJECT_ID}`, NOW - 1000);
    store.setState({ deleteProjectEveryTime: 0, purgeAgeTrust: "trusted" });
    await store.getState().purgeOldProjects();
    expect(shell.files.nodes.has(other)).toBe(false);
    expect(shell.files.nodes.has(`${APP_DATA}/Projects/${PROJECT_ID}/project.json`)).toBe(true);
  });

  it("purges nothing while the age is not a number", async () => {
    const { store, shell } = setup();
    const old = `${APP_DATA}/Projects/11111111-2222-4333-8444-555555555555`;
    shell.files.dir(old, 0);
    store.setState({ deleteProjectEveryTime: null as unknown as number, purgeAgeTrust: "trusted" });
    await store.getState().purgeOldProjects();
    expect(shell.files.nodes.has(old)).toBe(true);
  });
});
