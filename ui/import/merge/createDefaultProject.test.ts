import { afterEach, describe, expect, it, vi } from "vitest";
import { LogManager } from "@/lib/log/LogManager";
import type { PackAnalysis, Project } from "@/model/types";
import { connectSteps, connectStoreShell } from "@/lib/ports";
import { APP_DATA, fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import { must } from "@/test/must";
import * as uuidService from "@/lib/uuid";
import { createDefaultProject } from "./createDefaultProject";

/** A fake shell and the steps asked of the wizard, connected as the program's ports. */
function connectPorts(shell: FakeShell = fakeShell()) {
  const steps: string[] = [];
  connectStoreShell(shell);
  connectSteps({
    showStepsFor: (type) => void steps.push(type),
    reset: () => undefined,
    currentStep: () => 0,
    setCurrentStep: (index) => void steps.push(`step ${index}`),
  });
  return { shell, steps };
}

afterEach(() => vi.restoreAllMocks());

const OPEN_UUID = "0b6f6c2e-3d1a-4c5e-9f7a-1b2c3d4e5f60";

function analysis(overrides: Partial<PackAnalysis> = {}): PackAnalysis {
  const packPaths = { textFiles: [], langJson: "", path: "", folderName: "", packIcon: null, manifest: "" };
  return {
    isSkinPack: true,
    isTexturePack: false,
    isWorldPack: false,
    isAddonPack: false,
    isDynamicWorldPack: false,
    isResourcePack: false,
    hasContent: true,
    defaultPackName: "",
    skinPackPaths: { skinFiles: [], textFiles: [], manifest: "", text_json: "", skins_json: "" },
    worldPackFilePaths: {
      textFiles: [],
      manifest: "",
      textJson: "",
      world_icon: null,
      world_behavior_packs_json: "",
      world_resource_packs_json: "",
      path: "",
    },
    hasBehaviorPack: false,
    behaviorPack: packPaths,
    hasResourcePack: false,
    resourcePack: packPaths,
    hasMarketingArts: false,
    hasStoreArts: false,
    arts: {
      textureIcon: null,
      keyArt: { path: "Store Art/Pack_Thumbnail_0.jpg" },
      partnerArt: null,
      panorama: null,
      marketingArts: [],
      storeArts: [],
      packIcon: null,
      thumbnail: null,
      worldIcon: null,
      resourcePackIcon: null,
      behaviorPackIcon: null,
    },
    fileOrFolderPath: "/home/user/Downloads/pack.zip",
    pathToReplace: null,
    isFolder: false,
    ...overrides,
  };
}

function quiet() {
  vi.spyOn(LogManager, "debug").mockResolvedValue();
}

describe("createDefaultProject", () => {
  it("creates a new project with its folders and opens the art step", async () => {
    quiet();
    const { shell, steps } = connectPorts();
    const project = await createDefaultProject(null, analysis(), null);

    const base = `${APP_DATA}/Projects/${project.uuid}`;
    expect(project.paths).toEqual({
      basePath: base,
      outPath: `${base}/out`,
      fileOrFolderPath: "/home/user/Downloads/pack.zip",
    });
    expect(shell.files.nodes.get(`${base}/out`)?.kind).toBe("dir");
    expect(project).toMatchObject({ packType: "skin", creationType: "import", skinPack: null });
    expect(project.dateCreated).toBe(project.dateUpdated);
    expect(project.arts.keyArt).toEqual({
      path: "Store Art/Pack_Thumbnail_0.jpg",
      virtual_path: "Store Art/Pack_Thumbnail_0.jpg",
      url_blob_path: "",
      file: null,
    });
    expect(steps).toEqual(["step 1"]);
  });

  it("never uses an empty uuid for the project folder", async () => {
    quiet();
    const service = vi.spyOn(uuidService, "getUUIDs").mockResolvedValue([""]);
    connectPorts();
    const project = await createDefaultProject(null, analysis(), null);
    expect(service).toHaveBeenCalledWith(1);
    expect(project.uuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(project.paths.basePath).toBe(`${APP_DATA}/Projects/${project.uuid}`);
  });

  it("keeps the open project's identity and creates its missing folders", async () => {
    quiet();
    const { shell } = connectPorts();
    const open = {
      uuid: OPEN_UUID,
      dateCreated: 1000,
      paths: { basePath: "", outPath: "", fileOrFolderPath: "/old" },
    } as Project;
    const project = await createDefaultProject(
      open,
      analysis({ isWorldPack: true, isSkinPack: false }),
      null,
    );
    const base = `${APP_DATA}/Projects/${OPEN_UUID}`;
    expect(project).toMatchObject({ uuid: OPEN_UUID, dateCreated: 1000, packType: "world" });
    expect(project.dateUpdated).toBeGreaterThan(1000);
    expect(project.paths).toEqual({
      basePath: base,
      outPath: `${base}/out`,
      fileOrFolderPath: analysis().fileOrFolderPath,
    });
    expect(open.paths).toEqual({ basePath: base, outPath: `${base}/out`, fileOrFolderPath: "/old" });
    expect(shell.files.nodes.has(`${base}/out`)).toBe(true);
  });

  it("fails with the cause when the folders cannot be made", async () => {
    quiet();
    connectPorts();
    const open = {
      uuid: "../../elsewhere",
      paths: { basePath: "", outPath: "", fileOrFolderPath: "" },
    } as Project;
    await expect(createDefaultProject(open, analysis(), null)).rejects.toThrow(
      /^Failed to finish pack import: /,
    );
  });

  it("marks screenshots 0 to 9 as favourites and orders them by number", async () => {
    quiet();
    connectPorts();
    const shots = ["m/shot_12.png", "m/cover.png", "m/shot_3.jpg", "m/shot_07.png"].map((path) => ({ path }));
    const { arts } = await createDefaultProject(
      null,
      analysis({ arts: { ...analysis().arts, marketingArts: shots } }),
      null,
    );
    expect(arts.marketingArts.map((art) => [art.path, art.favorite])).toEqual([
      ["m/shot_3.jpg", true],
      ["m/cover.png", false],
      ["m/shot_07.png", true],
      ["m/shot_12.png", false],
    ]);
    expect(must(arts.keyArt).path).toBe("Store Art/Pack_Thumbnail_0.jpg");
  });
});
