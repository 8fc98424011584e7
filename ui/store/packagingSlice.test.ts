import { toast } from "sonner";
import { create } from "zustand";
import en from "@/dictionaries/en.json";
import { LogManager } from "@/lib/log/LogManager";
import { connectImages, connectStoreShell } from "@/lib/ports";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import type { Messages } from "@/lib/translate";
import type { CheckResult, Project } from "@/model/types";
import { RUN_PROJECT_UUID, skinProject } from "@/packaging/run/runTesting";
import type { PackWriters } from "@/packaging/writers/writerPlan";
import { createProjectArtSlice } from "./artSlice";
import { createBuildLogSlice } from "./buildLogSlice";
import { createImportSlice } from "./importSlice";
import { createLanguageSlice } from "./languageSlice";
import { packagingSliceWith } from "./packagingSlice";
import { createPackResetSlice } from "./packResetSlice";
import { createProjectSlice } from "./projectSlice";
import { createSessionSlice } from "./sessionSlice";
import { createSettingsSlice } from "./settingsSlice";
import { createSkinSlice } from "./skinSlice";
import type { AppState } from "./state/appState";
import { createUpdateSlice } from "./updateSlice";

vi.mock("sonner", () => ({
  toast: {
    error: vi.fn((_text: string, options?: { id?: string }) => options?.id ?? "anonymous"),
    success: vi.fn((_text: string, options?: { id?: string }) => options?.id),
    warning: vi.fn((_text: string, options?: { id?: string }) => options?.id),
    dismiss: vi.fn(),
  },
}));

const SESSION = "0b7a1f0e-5b1c-4d8e-9f5a-2c3d4e5f6a7b";
const UUID = RUN_PROJECT_UUID;
const ZIP = "/home/user/Downloads/chosen.zip";

const ok = async (): Promise<CheckResult> => ({ success: true });

/** The whole store over a fake shell, with writers and art files that write nothing. */
function setup(project: Project | null = skinProject()) {
  const packageSkinPack = vi.fn<PackWriters["packageSkinPack"]>(ok);
  const writers: PackWriters = {
    packageSkinPack,
    packageTexturePack: ok,
    packageAddonPack: ok,
    packageWorldPack: ok,
    packageDynamicWorldPack: ok,
  };
  const shell = fakeShell({
    get_session_uuid: () => SESSION,
    "plugin:path|resolve_directory": () => "/home/user/Downloads",
    "plugin:dialog|save": () => ZIP,
    package_pack: () => true,
    bring_to_front: () => null,
  });
  connectStoreShell(shell);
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
    ...packagingSliceWith({ writers, saveAllArts: ok, renameArts: async () => undefined })(...a),
  }));
  store.setState({ messages: en as Messages, isLanguageLoaded: true, project });
  const errorToasts = () => vi.mocked(toast.error).mock.calls.map(([text, options]) => [text, options?.id]);
  return { store, shell, packageSkinPack, errorToasts };
}

beforeEach(() => {
  vi.mocked(toast.error).mockClear();
  vi.mocked(toast.success).mockClear();
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});
afterEach(() => vi.restoreAllMocks());

describe("packageProject", () => {
  it("checks the key art a moment after it was dropped once it has reached its slot", async () => {
    const project = skinProject();
    project.arts.keyArt = null;
    const { store, errorToasts, packageSkinPack } = setup(project);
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
    expect(packageSkinPack).toHaveBeenCalled();
  });

  it("records the run: the zip, the project saved, and a build log of this run only", async () => {
    const { store, shell } = setup();
    store.setState({ outputLogs: [{ type: "INFO", message: "[INFO] last run", date: new Date() }] });

    await store.getState().packageProject();

    expect(shell.files.text(`${APP_DATA}/Projects/${UUID}/project.json`)).toBeDefined();
    const state = store.getState();
    expect([state.outputZipFile, state.packaging, state.packagingError]).toEqual([ZIP, false, false]);
    expect([state.passedForPackaging, state.outputUnfinished, state.packagingFailure]).toEqual([
      true,
      false,
      null,
    ]);
    expect(state.outputLogs.some((log) => log.message.includes("last run"))).toBe(false);
    expect(state.outputLogs.some((log) => log.message.includes("Finishing Packaging [END]"))).toBe(true);
  });

  it("leaves a project opened during the run as it is", async () => {
    const { store, packageSkinPack } = setup();
    const other = { ...skinProject(), uuid: "7a1e2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b" };
    packageSkinPack.mockImplementation(async () => {
      store.setState({ project: other });
      return { success: true };
    });
    await store.getState().packageProject();
    expect(store.getState().project?.uuid).toBe(other.uuid);
  });
});

describe("saveHeldPackage", () => {
  it("writes the zip a flagged run held back and records it, without a success", async () => {
    const { store, shell, packageSkinPack } = setup();
    packageSkinPack.mockImplementation(async (_project, addError, _addInfo, _name, flag) => {
      addError("[saveManifest] [packageSkinPack] → Failed to save skin manifest JSON | ");
      flag(true);
      return { success: true };
    });

    await store.getState().packageProject();
    expect(store.getState().packagingFailure).toMatchObject({ projectUuid: UUID, heldZipPath: ZIP });
    expect(shell.invoked).not.toContain("package_pack");
    // The page clearing the flag on its timer does not make the run a success.
    store.getState().setPackagingError(false);
    expect(store.getState().outputZipFile).toBeUndefined();

    await store.getState().saveHeldPackage();
    expect(shell.invoked).toContain("package_pack");
    expect(store.getState().packagingFailure?.savedZipPath).toBe(ZIP);
    expect([store.getState().outputZipFile, store.getState().packaging]).toEqual([undefined, false]);
    expect(toast.success).not.toHaveBeenCalled();
  });
});
