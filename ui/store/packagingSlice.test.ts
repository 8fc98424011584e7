import { toast } from "sonner";
import { create } from "zustand";
import en from "@/dictionaries/en.json";
import { LogManager } from "@/lib/log/LogManager";
import type { PackWriters } from "@/packaging/writers/writerPlan";
import { createProjectArtSlice } from "./artSlice";
import { createBuildLogSlice } from "./buildLogSlice";
import { createImportSlice } from "./importSlice";
import { createPackResetSlice } from "./packResetSlice";
import { PackType } from "@/model/enums";
import { createLanguageSlice } from "./languageSlice";
import { buildNewProject } from "@/model/composition";
import type { Art, CheckResult, Project, Skin } from "@/model/types";
import { packagingSliceWith } from "./packagingSlice";
import { connectImages, connectStoreShell, ports } from "@/lib/ports";
import { createProjectSlice } from "./projectSlice";
import { createSessionSlice } from "./sessionSlice";
import { createSettingsSlice } from "./settingsSlice";
import { createSkinSlice } from "./skinSlice";
import { createUpdateSlice } from "./updateSlice";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import type { Messages } from "@/lib/translate";
import type { AppState } from "./types";
import { must } from "@/test/must";

vi.mock("sonner", () => ({
  toast: {
    error: vi.fn((_text: string, options?: { id?: string }) => options?.id ?? "anonymous"),
    success: vi.fn((_text: string, options?: { id?: string }) => options?.id),
    warning: vi.fn((_text: string, options?: { id?: string }) => options?.id),
    dismiss: vi.fn(),
  },
}));

const SESSION = "0b7a1f0e-5b1c-4d8e-9f5a-2c3d4e5f6a7b";
const UUID = "5f0c2b1a-9d3e-4c7b-8a6f-1e2d3c4b5a69";
const DOWNLOADS = "/home/user/Downloads";
const ZIP = "/home/user/Downloads/chosen.zip";
const OUT = `${APP_DATA}/Projects/${UUID}/out`;

const ok = async (): Promise<CheckResult> => ({ success: true });

function fakeWriters(): { [K in keyof PackWriters]: ReturnType<typeof vi.fn<PackWriters[K]>> } {
  return {
    packageSkinPack: vi.fn<PackWriters["packageSkinPack"]>(ok),
    packageTexturePack: vi.fn<PackWriters["packageTexturePack"]>(ok),
    packageAddonPack: vi.fn<PackWriters["packageAddonPack"]>(ok),
    packageWorldPack: vi.fn<PackWriters["packageWorldPack"]>(ok),
    packageDynamicWorldPack: vi.fn<PackWriters["packageDynamicWorldPack"]>(ok),
  };
}

const art = (path = ""): Art => ({ url_blob_path: "blob:a", file: null, path, virtual_path: "asset://a" });

function skin(name: string, filePath = ""): Skin {
  return {
    name,
    file_name: "",
    file_path: filePath,
    url_blob_path: "",
    file: null,
    price: "paid",
    model: "default",
  };
}

/** A skin project that passes every check, named "My cool pack". */
function skinProject(): Project {
  const project = buildNewProject({ type: PackType.SKIN, uuid: UUID, now: 1, partnerArt: art() });
  project.arts.keyArt = art();
  const skinPack = must(project.skinPack);
  skinPack.texts[0].packName = "My cool pack";
  skinPack.skinList = ["a", "b", "c", "d", "e", "f"].map((name) => skin(name));
  return project;
}

function setup(project: Project | null = skinProject()) {
  const writers = fakeWriters();
  const shell = fakeShell({
    get_session_uuid: () => SESSION,
    "plugin:path|resolve_directory": () => DOWNLOADS,
    "plugin:dialog|save": () => ZIP,
    package_pack: () => true,
    bring_to_front: () => null,
  });
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  const invoke = shell.invoke;
  shell.invoke = (command, args) => {
    calls.push({ command, args });
    return invoke(command, args);
  };
  connectStoreShell(shell);
  const saveAllArts = vi.fn(async (_options?: { unfinished?: boolean; fallbackName?: string }) => ok());
  const renameArts = vi.fn(async (_name?: string) => undefined);
  const store = create<AppState>()((...a) => ({
    ...createLanguageSlice(...a),
    ...createBuildLogSlice(...a),
    ...createProjectSlice(...a),
    ...createSettingsSlice(...a),
    ...createSessionSlice(...a),
    ...createSkinSlice(...a),
    ...createProjectArtSlice(...a),
    ...createImportSlice(...a),
    ...createPackResetSlice(...a),
    ...createUpdateSlice(...a),
    ...packagingSliceWith(writers)(...a),
    saveAllArts,
    renameArts,
  }));
  store.setState({ messages: en as Messages, isLanguageLoaded: true, project });
  const args = (command: string) => calls.find((call) => call.command === command)?.args;
  const errorToasts = () => vi.mocked(toast.error).mock.calls.map(([text, options]) => [text, options?.id]);
  const logText = () => store.getState().outputLogs.map((log) => log.message);
  return { store, shell, writers, saveAllArts, renameArts, args, errorToasts, logText };
}

beforeEach(() => {
  vi.mocked(toast.error).mockClear();
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.warning).mockClear();
  vi.mocked(toast.dismiss).mockClear();
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});
afterEach(() => vi.restoreAllMocks());

describe("packageProject and the art page", () => {
  it("checks the key art a moment after it was dropped once it has reached its slot", async () => {
    const project = skinProject();
    project.arts.keyArt = null;
    const { store, errorToasts, writers } = setup(project);
    let decoded: () => void = () => undefined;
    const image = { src: "blob:key", naturalWidth: 1920, naturalHeight: 1080 } as HTMLImageElement;
    connectImages({
      // The image is still being decoded when Start Packaging is pressed.
      loadImage: () => new Promise((resolve) => (decoded = () => resolve(image))),
    });
    const key = new File([new Uint8Array(8)], "Key Art.jpg", { type: "image/jpeg" });

    const dropped = store.getState().onKeyArtFileChange([key], "keyArt", "fileList");
    const packaged = store.getState().packageProject();
    await new Promise((done) => setTimeout(done, 10));
    decoded();
    expect(await dropped).toEqual({ success: true });
    await packaged;

    expect(errorToasts()).toEqual([]);
    expect(store.getState().project?.arts.keyArt?.file).toBe(key);
    expect(writers.packageSkinPack).toHaveBeenCalled();
  });
});

describe("packageProject, a normal package", () => {
  it("checks, asks for the zip, writes, zips out/ and saves", async () => {
    const { store, shell, writers, saveAllArts, renameArts, args, errorToasts } = setup();
    shell.files.file(`${OUT}/Marketing Art/old.jpg`, "x");
    store.setState({ outputLogs: [{ type: "INFO", message: "[INFO] last run", date: new Date() }] });

    await store.getState().packageProject();

    expect(errorToasts()).toEqual([]);
    expect(args("plugin:dialog|save")).toEqual({
      options: {
        defaultPath: `${DOWNLOADS}/MyCoolPack.zip`,
        filters: [{ name: "Zip File", extensions: ["zip"] }],
      },
    });
    expect(await shell.files.exists(`${OUT}/Marketing Art`)).toBe(false);
    expect(writers.packageSkinPack).toHaveBeenCalledOnce();
    const [project, , , name, , unfinished] = writers.packageSkinPack.mock.calls[0];
    expect([project.uuid, name, unfinished]).toEqual([UUID, "MyCoolPack", false]);
    expect(saveAllArts).toHaveBeenCalledOnce();
    expect(renameArts).toHaveBeenCalledWith("MyCoolPack");
    expect(args("package_pack")).toEqual({ path: `${OUT}/`, finalFilePath: ZIP });
    const named = shell.invoked.filter((command) => ["package_pack", "bring_to_front"].includes(command));
    expect(named).toEqual(["package_pack", "bring_to_front"]);
    expect(shell.files.text(`${APP_DATA}/Projects/${UUID}/project.json`)).toBeDefined();
    expect(toast.success).toHaveBeenCalledWith("Project packaged successfully", {
      id: "packaged-successfully",
      closeButton: true,
    });
    const state = store.getState();
    expect([state.outputZipFile, state.packaging, state.packagingError]).toEqual([ZIP, false, false]);
    expect(state.outputLogs.some((log) => log.message.includes("last run"))).toBe(false);
  });

  it.each([
    [
      "the art check",
      (project: Project) => void (project.arts.keyArt = null),
      ["Key Art image not found", "world-pack-error"],
    ],
    [
      "a part check",
      (project: Project) => void must(project.skinPack).skinList.pop(),
      ["You need to add at least 6 skin to the Skin Pack", "skin-pack-error-check"],
    ],
  ])("stops when %s fails, before anything is cleared or asked", async (_, spoil, toastShown) => {
    const project = skinProject();
    spoil(project);
    const { store, shell, writers, errorToasts } = setup(project);
    shell.files.file(`${OUT}/Store Art/old.jpg`, "x");

    await store.getState().packageProject();

    expect(errorToasts()).toEqual([toastShown]);
    expect(store.getState().packagingError).toBe(true);
    expect(shell.invoked).not.toContain("plugin:dialog|save");
    expect(writers.packageSkinPack).not.toHaveBeenCalled();
    expect(shell.files.text(`${OUT}/Store Art/old.jpg`)).toBe("x");
  });

  it("stops without a writer or a zip when the save dialog is cancelled", async () => {
    const { store, shell, writers, errorToasts, logText } = setup();
    shell.commands["plugin:dialog|save"] = () => null;
    shell.files.file(`${OUT}/Store Art/old.jpg`, "x");

    await store.getState().packageProject();

    expect(errorToasts()).toEqual([["You have to select an output folder", undefined]]);
    expect(writers.packageSkinPack).not.toHaveBeenCalled();
    expect(shell.invoked).not.toContain("package_pack");
    expect(shell.files.text(`${OUT}/Store Art/old.jpg`)).toBeUndefined();
    expect([store.getState().packaging, store.getState().packagingError]).toEqual([false, false]);
    expect(logText().find((line) => line.includes("Error while getting the output folder"))).toContain(
      "No Output Folder Selected",
    );
  });

  it("reports a zip that answers false and saves nothing", async () => {
    const { store, shell, errorToasts } = setup();
    shell.commands.package_pack = () => false;
    store.setState({ outputZipFile: "/earlier.zip" });

    await store.getState().packageProject();

    expect(errorToasts()).toEqual([["Unknown Error please check LOGS", "skin-error"]]);
    expect(toast.success).not.toHaveBeenCalled();
    expect(shell.invoked).not.toContain("bring_to_front");
    expect(shell.files.text(`${APP_DATA}/Projects/${UUID}/project.json`)).toBeUndefined();
    expect([store.getState().outputZipFile, store.getState().packagingError]).toEqual([undefined, true]);
  });

  it("stops at a failed writer with its message, filling the type", async () => {
    const { store, shell, writers, errorToasts, logText } = setup();
    writers.packageSkinPack.mockResolvedValue({
      success: false,
      message: "pack.errors.mapPackNeedsName",
      type: "common.rp",
    });

    await store.getState().packageProject();

    expect(errorToasts()).toEqual([["You need to set a name for the Resource Pack", "skin-pack-error"]]);
    expect(shell.invoked).not.toContain("package_pack");
    expect(store.getState().packagingError).toBe(true);
    expect(logText()).toContain("[ERROR] [packaging] [packageProject] → Error while packaging skin Pack");
  });

  it("stops when the art files fail, showing their message", async () => {
    const { store, shell, saveAllArts, errorToasts } = setup();
    saveAllArts.mockResolvedValue({ success: false, message: "pack.errors.packNeedName" });

    await store.getState().packageProject();

    expect(errorToasts()).toEqual([["You miss a name for the Pack", "save-arts-error"]]);
    expect(shell.invoked).not.toContain("package_pack");
    expect(store.getState().packagingError).toBe(true);
  });

  it("holds the zip back when a writer raised the flag, and writes it only when asked", async () => {
    const { store, shell, writers, errorToasts } = setup();
    const manifest = `${OUT}/Content/skin_pack/manifest.json`;
    vi.spyOn(shell.files, "writeTextFile").mockRejectedValue(
      new Error(`cannot write ${manifest}: Is a directory`),
    );
    writers.packageSkinPack.mockImplementation(async (_project, addError, _addInfo, _name, flag) => {
      await ports
        .shell()
        .files.writeTextFile(manifest, "{}")
        .catch((error: unknown) => {
          addError("[saveManifest] [packageSkinPack] → Failed to save skin manifest JSON | ", error);
          flag(true);
        });
      return { success: true };
    });

    await store.getState().packageProject();

    expect(shell.invoked).not.toContain("package_pack");
    expect(toast.success).not.toHaveBeenCalled();
    expect(errorToasts()).toEqual([
      ["Packaging failed: some files could not be written, so no zip was saved", "skin-error"],
    ]);
    expect(store.getState().packagingFailure).toMatchObject({ projectUuid: UUID, heldZipPath: ZIP });
    // The full lines stay in the build log; the view tells the file, its pack and why.
    const line = must(store.getState().packagingFailure).errors[0];
    expect(line).toContain("[ERROR] [saveManifest] [packageSkinPack] → Failed to save skin manifest JSON");
    expect(line).toContain(": Is a directory");
    expect(store.getState().packagingFailure?.problems).toEqual([
      {
        pack: "home.skinPack",
        what: "pack.failure.write",
        file: "Content/skin_pack/manifest.json",
        reasonKey: "pack.failure.reasons.folderInTheWay",
      },
      {
        pack: "pack.failure.package",
        what: "pack.failure.other",
        reason: "Some files failed, the zip was not written",
      },
    ]);
    // The page clearing the flag on its timer does not make the run a success.
    store.getState().setPackagingError(false);
    expect(store.getState().outputZipFile).toBeUndefined();

    await store.getState().saveHeldPackage();
    expect(shell.invoked).toContain("package_pack");
    expect(store.getState().packagingFailure?.savedZipPath).toBe(ZIP);
    expect(toast.success).not.toHaveBeenCalled();
  });

  it.each([
    ["a writer throws", "writer", "Error while packaging skin Pack: disk gone"],
    ["an art move fails", "rename", "Error while packaging skin Pack: rename refused"],
    ["the zip command throws", "zip", "Error while packaging skin Pack: zip crashed"],
  ])("tells the user when %s", async (_, where, reason) => {
    const { store, writers, renameArts, shell, errorToasts } = setup();
    if (where === "writer") writers.packageSkinPack.mockRejectedValue(new Error("disk gone"));
    if (where === "rename") renameArts.mockRejectedValue(new Error("rename refused"));
    if (where === "zip") {
      shell.commands.package_pack = () => {
        throw new Error("zip crashed");
      };
    }

    await store.getState().packageProject();

    expect(errorToasts()).toEqual([[`Packaging stopped: ${reason}`, "packaging-stopped"]]);
    expect(toast.success).not.toHaveBeenCalled();
    expect(store.getState().packagingFailure?.errors.length).toBeGreaterThan(0);
    expect(store.getState().packagingFailure?.heldZipPath).toBeUndefined();
  });

  it("keeps a written zip a success when the window cannot come to the front", async () => {
    const { store, shell } = setup();
    shell.commands.bring_to_front = () => {
      throw new Error("no window");
    };
    await store.getState().packageProject();
    expect(toast.success).toHaveBeenCalledOnce();
    expect([store.getState().outputZipFile, store.getState().packagingError]).toEqual([ZIP, false]);
  });
});

describe("packageProject, an unfinished package", () => {
  it("ignores the art check, skips the part checks and the art failures, and zips", async () => {
    const project = skinProject();
    project.arts.keyArt = null;
    must(project.skinPack).texts[0].packName = "";
    must(project.skinPack).skinList = [];
    const { store, shell, writers, saveAllArts, renameArts, args, errorToasts } = setup(project);
    saveAllArts.mockResolvedValue({ success: false, message: "pack.errors.packNeedName" });

    await store.getState().packageProject(true);

    expect(errorToasts()).toEqual([]);
    expect(args("plugin:dialog|save")).toMatchObject({
      options: { defaultPath: `${DOWNLOADS}/unfinishedSkinPack.zip` },
    });
    expect(writers.packageSkinPack.mock.calls[0].slice(3).filter((v) => typeof v !== "function")).toEqual([
      "unfinishedSkinPack",
      true,
    ]);
    expect(saveAllArts).toHaveBeenCalledWith({ unfinished: true, fallbackName: "unfinishedSkinPack" });
    expect(renameArts).toHaveBeenCalledWith("unfinishedSkinPack");
    expect(shell.invoked).toContain("package_pack");
    expect(store.getState().outputZipFile).toBe(ZIP);
    // It says it is unfinished, not a success.
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.warning).toHaveBeenCalledWith(
      "Unfinished package saved: it is not ready for the Marketplace yet",
      { id: "packaged-successfully", closeButton: true },
    );
    expect(store.getState().outputUnfinished).toBe(true);
  });

  it("calls an unfinished package of a project that passes every check a finished one", async () => {
    const project = skinProject();
    project.arts.partnerArt = art();
    const { store } = setup(project);
    await store.getState().packageProject(true);
    expect(toast.warning).not.toHaveBeenCalled();
    expect(toast.success).toHaveBeenCalledWith("Project packaged successfully", {
      id: "packaged-successfully",
      closeButton: true,
    });
    expect(store.getState().outputUnfinished).toBe(false);
  });

  it("ends the toasts of the last run when the next one starts", async () => {
    const { store, writers } = setup();
    await store.getState().packageProject();
    vi.mocked(toast.dismiss).mockClear();
    writers.packageSkinPack.mockResolvedValueOnce({ success: false, message: "Broken" });
    await store.getState().packageProject();
    expect(vi.mocked(toast.dismiss).mock.calls).toEqual([["packaged-successfully"]]);
  });

  it("writes the zip of a flagged unfinished package, the one copy of a project about to go, and says what failed", async () => {
    const { store, shell, writers, errorToasts } = setup();
    writers.packageSkinPack.mockImplementation(async (_project, addError, _addInfo, _name, flag) => {
      addError('[saveSkins] [packageSkinPack] → Failed to save the skin file of "a" | ');
      flag(true);
      return { success: true };
    });

    await store.getState().packageProject(true);

    expect(shell.invoked).toContain("package_pack");
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.warning).not.toHaveBeenCalled();
    expect(errorToasts()).toEqual([
      [
        "The unfinished package was saved, but some files could not be written: the package page lists them",
        "skin-error",
      ],
    ]);
    expect(store.getState().packagingFailure).toMatchObject({ savedZipPath: ZIP });
  });

  it("lets a failing skin writer of a dynamic world report and then stop the run", async () => {
    const project = buildNewProject({ type: PackType.DYNAMIC_WORLD, uuid: UUID, now: 1, partnerArt: null });
    project.skinPack = skinProject().skinPack;
    project.packType = PackType.DYNAMIC_WORLD_SKIN;
    const { store, shell, writers, errorToasts } = setup(project);
    writers.packageSkinPack.mockResolvedValue({
      success: false,
      message: "pack.errors.skinPackSkinNeedsName",
    });

    await store.getState().packageProject(true);

    expect(writers.packageDynamicWorldPack).toHaveBeenCalledOnce();
    expect(errorToasts()).toEqual([
      ["Every Skin needs to have a name", "skin-pack-error"],
      ["Every Skin needs to have a name", "individual-pack-error"],
    ]);
    expect(shell.invoked).not.toContain("package_pack");
  });

  it("flags a project of no pack type without running anything", async () => {
    const project = skinProject();
    project.packType = PackType.NONE;
    const { store, shell } = setup(project);
    await store.getState().packageProject(true);
    expect(store.getState().packagingError).toBe(true);
    expect(shell.invoked).not.toContain("plugin:dialog|save");
  });
});

describe("finishPackaging", () => {
  it.each([
    [PackType.DYNAMIC_WORLD_TEXTURE, ["db"]],
    [PackType.DYNAMIC_WORLD, ["db"]],
    [PackType.WORLD, undefined],
    [PackType.MASHUP, undefined],
  ])("zips a %s project excluding %j", async (type, excluded) => {
    const project = skinProject();
    project.packType = type;
    const { store, args } = setup(project);
    expect(await store.getState().finishPackaging(ZIP)).toEqual({ success: true });
    expect(args("package_pack")?.excludedFolders).toEqual(excluded);
    expect(args("package_pack")).not.toHaveProperty("excludedFiles");
  });

  it("refuses to zip pack files staged outside the pack folders, naming them", async () => {
    const project = skinProject();
    project.packType = PackType.ADD_ON;
    const { store, shell } = setup(project);
    shell.files
      .file(`${OUT}/Content/packs/Behaviour/manifest.json`, "{}")
      .file(`${OUT}/Content/packs/Behaviour/scripts/main.js`, "x");
    const result = await store.getState().finishPackaging(ZIP);
    expect(result.success).toBe(false);
    expect(result.message).toContain("Content/packs");
    expect(shell.invoked).not.toContain("package_pack");
    expect(shell.files.text(`${OUT}/Content/packs/Behaviour/scripts/main.js`)).toBe("x");
    expect(store.getState().packagingError).toBe(true);
  });

  it("fails without a project", async () => {
    const { store } = setup(null);
    expect(await store.getState().finishPackaging(ZIP)).toEqual({
      success: false,
      message: "Project not found",
    });
  });
});

describe("clearOutFolders", () => {
  it("removes the art folders and the written skin files, never a file outside out/", async () => {
    const project = skinProject();
    const outside = "/home/user/skins/mine.png";
    must(project.skinPack).skinList = [skin("a", `${OUT}/Content/skin_pack/a.png`), skin("b", outside)];
    project.arts.keyArt = art("/some/key.jpg");
    project.arts.worldIcon = art();
    const { store, shell } = setup(project);
    shell.files
      .file(`${OUT}/Content/skin_pack/a.png`, "a")
      .file(outside, "b")
      .file(`${OUT}/Store Art/s.jpg`, "s");
    shell.files.dir(`${OUT}/Marketing Art`);

    expect(await store.getState().clearOutFolders()).toBe(true);

    expect(shell.files.text(`${OUT}/Content/skin_pack/a.png`)).toBeUndefined();
    expect(shell.files.text(outside)).toBe("b");
    expect(await shell.files.exists(`${OUT}/Store Art`)).toBe(false);
    expect(await shell.files.exists(`${OUT}/Marketing Art`)).toBe(false);
    const arts = must(store.getState().project).arts;
    expect([arts.keyArt?.virtual_path, arts.partnerArt?.virtual_path, arts.worldIcon?.virtual_path]).toEqual([
      "",
      "asset://a",
      "",
    ]);
    expect(arts.customKeyArt).toBe(false);
  });

  it("answers false without a project", async () => {
    expect(await setup(null).store.getState().clearOutFolders()).toBe(false);
  });
});
