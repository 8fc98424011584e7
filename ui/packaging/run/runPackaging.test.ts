import { toast } from "sonner";
import en from "@/dictionaries/en.json";
import { buildLogEntry, type OutputLog } from "@/lib/log/buildLogEntry";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { translate, type Messages } from "@/lib/translate";
import { buildNewProject } from "@/model/composition";
import { PackType, ProjectAuthorsSelectedType } from "@/model/enums";
import type { CheckResult, PackAnalysis, Project } from "@/model/types";
import type { ArtFilesRun, SaveArtsOptions } from "@/packaging/art/artFiles";
import { packWriters, type PackWriters } from "@/packaging/writers/writerPlan";
import { jpegHeader } from "@/lib/image/testImages";
import { namedAddonPack, namedWorldPack, projectOf } from "@/packaging/checks/checkFixtures";
import { must } from "@/test/must";
import type { PackagingHost } from "./host";
import { PackagingRun, type PackagingMode } from "./packagingRun";
import { finishPackaging, runPackaging, writeHeldPackage } from "./runPackaging";
import { RUN_PROJECT_UUID, skinProject, testArt as art } from "./runTesting";
import { packagingToasts } from "./toasts";

vi.mock("sonner", () => ({
  toast: {
    error: vi.fn((_text: string, options?: { id?: string }) => options?.id ?? "anonymous"),
    success: vi.fn((_text: string, options?: { id?: string }) => options?.id),
    warning: vi.fn((_text: string, options?: { id?: string }) => options?.id),
    dismiss: vi.fn(),
  },
}));

const UUID = RUN_PROJECT_UUID;
const DOWNLOADS = "/home/user/Downloads";
const ZIP = "/home/user/Downloads/chosen.zip";
const OUT = `${APP_DATA}/Projects/${UUID}/out`;
const AUTHORS = {
  projectMetadataAuthors: [],
  projectMetadataAuthorsSelectedType: ProjectAuthorsSelectedType.OVERRIDE,
  projectMetadataUrl: "",
};

const ok = async (): Promise<CheckResult> => ({ success: true });

/** A JPEG art whose header says its size. */
const jpegArt = (width: number, height: number, name: string) => ({
  ...art(),
  file: new File([jpegHeader(width, height) as BlobPart], name, { type: "image/jpeg" }),
});
const DRAWN_ICON = { ...jpegArt(800, 450, "key.jpg"), url_blob_path: "data:image/jpeg;base64," };

function fakeWriters(): { [K in keyof PackWriters]: ReturnType<typeof vi.fn<PackWriters[K]>> } {
  return {
    packageSkinPack: vi.fn<PackWriters["packageSkinPack"]>(ok),
    packageTexturePack: vi.fn<PackWriters["packageTexturePack"]>(ok),
    packageAddonPack: vi.fn<PackWriters["packageAddonPack"]>(ok),
    packageWorldPack: vi.fn<PackWriters["packageWorldPack"]>(ok),
    packageDynamicWorldPack: vi.fn<PackWriters["packageDynamicWorldPack"]>(ok),
  };
}

/** What the store records of a run's progress reports. */
interface Recorded {
  project: Project;
  packaging: boolean;
  packagingError: boolean;
  passedForPackaging: boolean;
  outputZipFile: string | undefined;
}

/** A run over a fake shell whose host records what the store would, and saves `project.json` only. */
function setup(project: Project = skinProject()) {
  const writers = fakeWriters();
  const shell = fakeShell({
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
  const saveAllArts = vi.fn(async (_run: ArtFilesRun, _options?: SaveArtsOptions) => ok());
  const renameArts = vi.fn(async (_run: ArtFilesRun, _name?: string) => undefined);
  const drawWorldIcon = vi.fn(async () => ({ ...DRAWN_ICON }));
  const state: Recorded = {
    project,
    packaging: false,
    packagingError: false,
    passedForPackaging: false,
    outputZipFile: undefined,
  };
  const logs: OutputLog[] = [];
  const logged =
    (type: OutputLog["type"]) =>
    (message: string, ...values: unknown[]) =>
      void logs.push(buildLogEntry(type, message, values));
  const host: PackagingHost = {
    shell,
    log: {
      error: logged("ERROR"),
      info: logged("INFO"),
      warn: logged("WARN"),
      clear: () => (logs.length = 0),
    },
    t: (key, values) => translate(en as Messages, key, values),
    toasts: packagingToasts,
    report: ({ outputZipFile, ...progress }) => {
      Object.assign(state, progress);
      if (outputZipFile !== undefined) state.outputZipFile = outputZipFile ?? undefined;
    },
    save: async (saved) => void shell.files.file(`${APP_DATA}/Projects/${saved.uuid}/project.json`, "{}"),
  };
  const input = (mode: PackagingMode = "normal") => ({ project: state.project, mode, authors: AUTHORS });
  const run = (mode?: PackagingMode) =>
    runPackaging(input(mode), host, { writers, saveAllArts, renameArts, drawWorldIcon });
  const args = (command: string) => calls.find((call) => call.command === command)?.args;
  const errorToasts = () => vi.mocked(toast.error).mock.calls.map(([text, options]) => [text, options?.id]);
  const logText = () => logs.map((log) => log.message);
  return {
    state,
    host,
    input,
    run,
    shell,
    writers,
    saveAllArts,
    renameArts,
    drawWorldIcon,
    args,
    errorToasts,
    logs,
    logText,
  };
}

beforeEach(() => {
  vi.mocked(toast.error).mockClear();
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.warning).mockClear();
  vi.mocked(toast.dismiss).mockClear();
});
afterEach(() => vi.restoreAllMocks());

describe("runPackaging, a normal package", () => {
  it("checks, asks for the zip, writes, zips out/ and saves", async () => {
    const { state, run, shell, writers, saveAllArts, renameArts, args, errorToasts, logs } = setup();
    shell.files.file(`${OUT}/Marketing Art/old.jpg`, "x");
    logs.push({ type: "INFO", message: "[INFO] last run", date: new Date() });

    const outcome = await run();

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
    expect(renameArts).toHaveBeenCalledWith(expect.anything(), "MyCoolPack");
    expect(args("package_pack")).toEqual({ path: `${OUT}/`, finalFilePath: ZIP });
    const named = shell.invoked.filter((command) => ["package_pack", "bring_to_front"].includes(command));
    expect(named).toEqual(["package_pack", "bring_to_front"]);
    expect(shell.files.text(`${APP_DATA}/Projects/${UUID}/project.json`)).toBeDefined();
    expect(toast.success).toHaveBeenCalledWith("Project packaged successfully", {
      id: "packaged-successfully",
      closeButton: true,
    });
    // The run reports the zip path chosen and the writers under way; the store ends the run.
    expect([state.outputZipFile, state.packaging, state.packagingError]).toEqual([ZIP, true, false]);
    expect(state.passedForPackaging).toBe(true);
    expect(outcome).toEqual({ project: state.project, failure: null, unfinished: false });
    expect(logs.some((log) => log.message.includes("last run"))).toBe(false);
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
    const { state, run, shell, writers, errorToasts } = setup(project);
    shell.files.file(`${OUT}/Store Art/old.jpg`, "x");

    const outcome = await run();

    expect(errorToasts()).toEqual([toastShown]);
    expect(state.packagingError).toBe(true);
    expect(shell.invoked).not.toContain("plugin:dialog|save");
    expect(writers.packageSkinPack).not.toHaveBeenCalled();
    expect(shell.files.text(`${OUT}/Store Art/old.jpg`)).toBe("x");
    expect(outcome.failure).toBeNull();
  });

  it("stops without a writer or a zip when the save dialog is cancelled", async () => {
    const { state, run, shell, writers, errorToasts, logText } = setup();
    shell.commands["plugin:dialog|save"] = () => null;
    shell.files.file(`${OUT}/Store Art/old.jpg`, "x");

    await run();

    expect(errorToasts()).toEqual([["You have to select an output folder", undefined]]);
    expect(writers.packageSkinPack).not.toHaveBeenCalled();
    expect(shell.invoked).not.toContain("package_pack");
    expect(shell.files.text(`${OUT}/Store Art/old.jpg`)).toBeUndefined();
    expect([state.packaging, state.packagingError]).toEqual([false, false]);
    expect(logText().find((line) => line.includes("Error while getting the output folder"))).toContain(
      "No Output Folder Selected",
    );
  });

  it("reports a zip that answers false and saves nothing", async () => {
    const { state, run, shell, errorToasts } = setup();
    shell.commands.package_pack = () => false;
    state.outputZipFile = "/earlier.zip";

    await run();

    expect(errorToasts()).toEqual([["Unknown Error please check LOGS", "skin-error"]]);
    expect(toast.success).not.toHaveBeenCalled();
    expect(shell.invoked).not.toContain("bring_to_front");
    expect(shell.files.text(`${APP_DATA}/Projects/${UUID}/project.json`)).toBeUndefined();
    expect([state.outputZipFile, state.packagingError]).toEqual([undefined, true]);
  });

  it("stops at a failed writer with its message, filling the type", async () => {
    const { state, run, shell, writers, errorToasts, logText } = setup();
    writers.packageSkinPack.mockResolvedValue({
      success: false,
      message: "pack.errors.mapPackNeedsName",
      type: "common.rp",
    });

    await run();

    expect(errorToasts()).toEqual([["You need to set a name for the Resource Pack", "skin-pack-error"]]);
    expect(shell.invoked).not.toContain("package_pack");
    expect(state.packagingError).toBe(true);
    expect(logText()).toContain("[ERROR] [packaging] [packageProject] → Error while packaging skin Pack");
  });

  it("stops when the art files fail, showing their message", async () => {
    const { state, run, shell, saveAllArts, errorToasts } = setup();
    saveAllArts.mockResolvedValue({ success: false, message: "pack.errors.packNeedName" });

    await run();

    expect(errorToasts()).toEqual([["You miss a name for the Pack", "save-arts-error"]]);
    expect(shell.invoked).not.toContain("package_pack");
    expect(state.packagingError).toBe(true);
  });

  it("holds the zip back when a writer raised the flag, and writes it only when asked", async () => {
    const { state, host, input, run, shell, writers, errorToasts } = setup();
    const manifest = `${OUT}/Content/skin_pack/manifest.json`;
    vi.spyOn(shell.files, "writeTextFile").mockRejectedValue(
      new Error(`cannot write ${manifest}: Is a directory`),
    );
    writers.packageSkinPack.mockImplementation(
      async (_project, addError, _addInfo, _name, flag, _unfinished, writerShell) => {
        await must(writerShell)
          .files.writeTextFile(manifest, "{}")
          .catch((error: unknown) => {
            addError("[saveManifest] [packageSkinPack] → Failed to save skin manifest JSON | ", error);
            flag(true);
          });
        return { success: true };
      },
    );

    const { failure } = await run();

    expect(shell.invoked).not.toContain("package_pack");
    expect(toast.success).not.toHaveBeenCalled();
    expect(errorToasts()).toEqual([
      ["Packaging failed: some files could not be written, so no zip was saved", "skin-error"],
    ]);
    expect(failure).toMatchObject({ projectUuid: UUID, heldZipPath: ZIP });
    // The full lines stay in the build log; the view tells the file, its pack and why.
    const line = must(failure).errors[0];
    expect(line).toContain("[ERROR] [saveManifest] [packageSkinPack] → Failed to save skin manifest JSON");
    expect(line).toContain(": Is a directory");
    expect(failure?.problems).toEqual([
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
    state.packagingError = false;
    expect(state.outputZipFile).toBeUndefined();

    const held = await writeHeldPackage({ ...input(), failure: must(failure) }, host);
    expect(shell.invoked).toContain("package_pack");
    expect(held.failure?.savedZipPath).toBe(ZIP);
    expect(state.outputZipFile).toBeUndefined();
    expect(toast.success).not.toHaveBeenCalled();
  });

  it.each([
    ["a writer throws", "writer", "Error while packaging skin Pack: disk gone"],
    ["an art move fails", "rename", "Error while packaging skin Pack: rename refused"],
  ])("tells the user when %s", async (_, where, reason) => {
    const { run, writers, renameArts, errorToasts } = setup();
    if (where === "writer") writers.packageSkinPack.mockRejectedValue(new Error("disk gone"));
    if (where === "rename") renameArts.mockRejectedValue(new Error("rename refused"));

    const { failure } = await run();

    expect(errorToasts()).toEqual([[`Packaging stopped: ${reason}`, "packaging-stopped"]]);
    expect(toast.success).not.toHaveBeenCalled();
    expect(failure?.errors.length).toBeGreaterThan(0);
    expect(failure?.heldZipPath).toBeUndefined();
  });

  it.each([
    [
      "a full disk",
      `Error writing zip file ${ZIP}: write: No space left on device`,
      "The disk is full: the package was not written, and nothing of it was left behind. An earlier package of that name is as it was. Free some space and package again.",
      { reasonKey: "pack.failure.reasons.diskFull" },
    ],
    [
      "another reason",
      `Error writing zip file ${ZIP}: write: Input/output error`,
      `The package could not be written, and nothing of it was left behind: Error writing zip file ${ZIP}: write: Input/output error`,
      { reason: "write: Input/output error" },
    ],
  ])("tells the zip's failure on %s in words, and saves nothing", async (_, reason, shown, why) => {
    const { state, run, shell, errorToasts } = setup();
    shell.commands.package_pack = () => {
      throw new Error(reason);
    };
    state.outputZipFile = "/earlier.zip";

    const { failure } = await run();

    expect(errorToasts()).toEqual([[shown, "skin-error"]]);
    expect(toast.success).not.toHaveBeenCalled();
    expect(must(failure).problems).toEqual([
      { pack: "pack.failure.package", what: "pack.failure.write", file: ZIP, ...why },
    ]);
    expect(must(failure).errors.join("\n")).toContain(reason);
    expect(shell.files.text(`${APP_DATA}/Projects/${UUID}/project.json`)).toBeUndefined();
    expect([state.outputZipFile, state.packagingError]).toEqual([undefined, true]);
  });

  it("keeps a written zip a success when the window cannot come to the front", async () => {
    const { state, run, shell } = setup();
    shell.commands.bring_to_front = () => {
      throw new Error("no window");
    };
    await run();
    expect(toast.success).toHaveBeenCalledOnce();
    expect([state.outputZipFile, state.packagingError]).toEqual([ZIP, false]);
  });
});

describe("runPackaging, an unfinished package", () => {
  it("ignores the art check, skips the part checks and the art failures, and zips", async () => {
    const project = skinProject();
    project.arts.keyArt = null;
    must(project.skinPack).texts[0].packName = "";
    must(project.skinPack).skinList = [];
    const { state, run, shell, writers, saveAllArts, renameArts, args, errorToasts } = setup(project);
    saveAllArts.mockResolvedValue({ success: false, message: "pack.errors.packNeedName" });

    const outcome = await run("unfinished");

    expect(errorToasts()).toEqual([]);
    expect(args("plugin:dialog|save")).toMatchObject({
      options: { defaultPath: `${DOWNLOADS}/unfinishedSkinPack.zip` },
    });
    expect(writers.packageSkinPack.mock.calls[0].slice(3, 6).filter((v) => typeof v !== "function")).toEqual([
      "unfinishedSkinPack",
      true,
    ]);
    expect(saveAllArts).toHaveBeenCalledWith(expect.anything(), {
      unfinished: true,
      fallbackName: "unfinishedSkinPack",
    });
    expect(renameArts).toHaveBeenCalledWith(expect.anything(), "unfinishedSkinPack");
    expect(shell.invoked).toContain("package_pack");
    expect(state.outputZipFile).toBe(ZIP);
    // It says it is unfinished, not a success.
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.warning).toHaveBeenCalledWith(
      "Unfinished package saved: it is not ready for the Marketplace yet",
      { id: "packaged-successfully", closeButton: true },
    );
    expect(outcome.unfinished).toBe(true);
  });

  it("calls an unfinished package of a project that passes every check a finished one", async () => {
    const project = skinProject();
    project.arts.partnerArt = art();
    const { run } = setup(project);
    const outcome = await run("unfinished");
    expect(toast.warning).not.toHaveBeenCalled();
    expect(toast.success).toHaveBeenCalledWith("Project packaged successfully", {
      id: "packaged-successfully",
      closeButton: true,
    });
    expect(outcome.unfinished).toBe(false);
  });

  it("ends the toasts of the last run when the next one starts", async () => {
    const { run, writers } = setup();
    await run();
    vi.mocked(toast.dismiss).mockClear();
    writers.packageSkinPack.mockResolvedValueOnce({ success: false, message: "Broken" });
    await run();
    expect(vi.mocked(toast.dismiss).mock.calls).toEqual([["packaged-successfully"]]);
  });

  it("writes the zip of a flagged unfinished package, the one copy of a project about to go, and says what failed", async () => {
    const { run, shell, writers, errorToasts } = setup();
    writers.packageSkinPack.mockImplementation(async (_project, addError, _addInfo, _name, flag) => {
      addError('[saveSkins] [packageSkinPack] → Failed to save the skin file of "a" | ');
      flag(true);
      return { success: true };
    });

    const { failure } = await run("unfinished");

    expect(shell.invoked).toContain("package_pack");
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.warning).not.toHaveBeenCalled();
    expect(errorToasts()).toEqual([
      [
        "The unfinished package was saved, but some files could not be written: the package page lists them",
        "skin-error",
      ],
    ]);
    expect(failure).toMatchObject({ savedZipPath: ZIP });
  });

  it("lets a failing skin writer of a dynamic world report and then stop the run", async () => {
    const project = buildNewProject({ type: PackType.DYNAMIC_WORLD, uuid: UUID, now: 1, partnerArt: null });
    project.skinPack = skinProject().skinPack;
    project.packType = PackType.DYNAMIC_WORLD_SKIN;
    const { run, shell, writers, errorToasts } = setup(project);
    writers.packageSkinPack.mockResolvedValue({
      success: false,
      message: "pack.errors.skinPackSkinNeedsName",
    });

    await run("unfinished");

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
    const { state, run, shell } = setup(project);
    await run("unfinished");
    expect(state.packagingError).toBe(true);
    expect(shell.invoked).not.toContain("plugin:dialog|save");
  });
});

describe("runPackaging, a world icon of another size", () => {
  /** A world that passes every check, whose own icon is 400 × 225. */
  function smallIconWorld(keyArt: "with bytes" | "without bytes" | "none") {
    const project = projectOf(PackType.WORLD, { uuid: UUID, worldPack: namedWorldPack() });
    project.arts.worldIcon = jpegArt(400, 225, "world_icon.jpeg");
    if (keyArt === "with bytes") project.arts.keyArt = jpegArt(1920, 1080, "key.jpg");
    if (keyArt === "none") project.arts.keyArt = null;
    return project;
  }
  const worldIconOf = (writers: ReturnType<typeof fakeWriters>) =>
    writers.packageWorldPack.mock.calls[0]?.[2];

  it("is made anew from the key art, for the package and the project alike", async () => {
    const { run, writers, drawWorldIcon, logText } = setup(smallIconWorld("with bytes"));
    const outcome = await run();
    expect(drawWorldIcon).toHaveBeenCalledOnce();
    expect(worldIconOf(writers)?.file).toBe(DRAWN_ICON.file);
    expect(outcome.project.arts.worldIcon?.file).toBe(DRAWN_ICON.file);
    expect(outcome.failure).toBeNull();
    expect(logText().join("\n")).toContain("world_icon.jpeg is 400 x 225px: made from the key art");
  });

  it("is refused, named with its size, when no key art can make one", async () => {
    const { run, writers, shell, errorToasts } = setup(smallIconWorld("without bytes"));
    await run();
    const message =
      "The world icon world_icon.jpeg is 400 x 225px; a Marketplace world icon must be 800 x 450px. " +
      "Add a key art to make one from it, or load a world icon of that size on the world page.";
    expect(errorToasts()).toEqual([[message, "world-icon-error"]]);
    expect(writers.packageWorldPack).not.toHaveBeenCalled();
    expect(shell.invoked).not.toContain("plugin:dialog|save");
  });

  it("travels in an unfinished package only with the failure told", async () => {
    const project = smallIconWorld("none");
    const icon = project.arts.worldIcon;
    const { run, writers, shell } = setup(project);
    const { failure } = await run("unfinished");
    expect(worldIconOf(writers)).toBe(icon);
    expect(shell.invoked).toContain("package_pack");
    expect(failure?.problems).toContainEqual(
      expect.objectContaining({
        pack: "common.worldPack",
        reason: expect.stringContaining("is 400 x 225px"),
      }),
    );
  });
});

describe("finishPackaging", () => {
  const finish = (test: ReturnType<typeof setup>) =>
    finishPackaging(new PackagingRun(test.input(), test.host), ZIP);

  it.each<[string, PackType, Partial<Project>, string[] | undefined]>([
    ["dynamic_world_texture", PackType.DYNAMIC_WORLD_TEXTURE, {}, ["db"]],
    ["dynamic_world", PackType.DYNAMIC_WORLD, {}, ["db"]],
    ["world", PackType.WORLD, {}, undefined],
    ["mashup", PackType.MASHUP, {}, undefined],
    // A mash-up packages its dynamic world when it holds no world, and then as every dynamic world.
    ["mashup on a dynamic world", PackType.MASHUP, { dynamicWorldPack: namedWorldPack() }, ["db"]],
    [
      "mashup with a world",
      PackType.MASHUP,
      { worldPack: namedWorldPack(), dynamicWorldPack: namedWorldPack() },
      undefined,
    ],
  ])("zips a %s project excluding %j", async (_, type, parts, excluded) => {
    const project = { ...skinProject(), ...parts };
    project.packType = type;
    const test = setup(project);
    expect(await finish(test)).toEqual({ success: true });
    expect(test.args("package_pack")?.excludedFolders).toEqual(excluded);
    expect(test.args("package_pack")).not.toHaveProperty("excludedFiles");
  });

  it("refuses to zip pack files staged outside the pack folders, naming them", async () => {
    const project = skinProject();
    project.packType = PackType.ADD_ON;
    const test = setup(project);
    test.shell.files
      .file(`${OUT}/Content/packs/Behaviour/manifest.json`, "{}")
      .file(`${OUT}/Content/packs/Behaviour/scripts/main.js`, "x");
    const result = await finish(test);
    expect(result.success).toBe(false);
    expect(result.message).toContain("Content/packs");
    expect(test.shell.invoked).not.toContain("package_pack");
    expect(test.shell.files.text(`${OUT}/Content/packs/Behaviour/scripts/main.js`)).toBe("x");
    expect(test.state.packagingError).toBe(true);
  });

  it("fails for a project without a folder of its own", async () => {
    const project = skinProject();
    project.uuid = "../elsewhere";
    expect(await finish(setup(project))).toEqual({
      success: false,
      message: "Project not found",
    });
  });
});

describe("runPackaging, a pack staged without its own language file", () => {
  /** An add-on read from a folder: both packs staged, the resource pack's en_US.lang gone from its copy. */
  function addonSetup() {
    const addon = namedAddonPack();
    addon.behaviorPack.folderName = "BP";
    addon.resourcePack.folderName = "RP";
    for (const pack of [addon.behaviorPack, addon.resourcePack]) {
      pack.texts[0].inPack = true;
      for (const module of pack.manifest.modules) module.version = [1, 0, 0];
    }
    const project = {
      ...projectOf(PackType.ADD_ON, { addonPack: addon, packAnalysis: {} as PackAnalysis }),
      uuid: UUID,
    };
    const test = setup(project);
    test.writers.packageAddonPack.mockImplementation(packWriters.packageAddonPack);
    const content = `${OUT}/Content`;
    for (const pack of ["behavior_packs/BP", "resource_packs/RP"]) {
      test.shell.files.file(`${content}/${pack}/manifest.json`, "{}");
      test.shell.files.file(`${content}/${pack}/pack_icon.png`, "icon");
      test.shell.files.file(`${content}/${pack}/items/sword.json`, "{}");
    }
    test.shell.files.file(`${content}/behavior_packs/BP/texts/en_US.lang`, "pack.name=Behaviour\n");
    return { ...test, rpLang: `${content}/resource_packs/RP/texts/en_US.lang` };
  }

  it("stops the same way on every attempt, and writes no zip", async () => {
    const { run, state, shell, errorToasts, rpLang } = addonSetup();

    const first = await run();
    const firstToasts = errorToasts();
    vi.mocked(toast.error).mockClear();
    state.project = first.project;
    const second = await run();

    // Nothing stands in for the missing file, so the second attempt meets what the first did.
    expect(shell.files.text(rpLang)).toBeUndefined();
    expect(shell.invoked).not.toContain("package_pack");
    expect(toast.success).not.toHaveBeenCalled();
    expect(must(first.failure).problems).toEqual(must(second.failure).problems);
    expect(JSON.stringify(must(second.failure).problems)).toContain(
      "en_US.lang of the imported pack is missing from its staged files",
    );
    expect(errorToasts()).toEqual(firstToasts);
    expect(firstToasts.length).toBeGreaterThan(0);
  });
});
