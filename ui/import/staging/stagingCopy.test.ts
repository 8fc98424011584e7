import { beforeEach, describe, expect, it, vi } from "vitest";
import { LogManager } from "@/lib/log/LogManager";
import { PackType } from "@/model/enums";
import {
  createPackAnalysis,
  emptyInitialAnalyzeResult,
  type InitialAnalyzeResult,
  type PackAnalysis,
} from "@/model/analysis";
import { buildNewProject } from "@/model/composition";
import type { Project } from "@/model/types";
import { connectStoreShell } from "@/lib/ports";
import { fakeShell } from "@/lib/testing/fakeShell";
import { RunError } from "@/lib/error/RunError";
import { copyIntoStaging, stagingTarget } from "./stagingCopy";
import type { ImportModalType } from "../types";

const BASE = "/data/Projects/9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";

interface Case {
  type?: PackType;
  analysis?: Partial<PackAnalysis>;
  initial?: Partial<InitialAnalyzeResult>;
  world?: boolean;
  source?: string;
}

function project({
  type = PackType.ADD_ON,
  analysis = {},
  initial = {},
  world = false,
  source,
}: Case): Project {
  const base = buildNewProject({ type: world ? PackType.WORLD : type, uuid: "u", now: 0, partnerArt: null });
  const packAnalysis = {
    ...createPackAnalysis(emptyInitialAnalyzeResult(), {
      fileOrFolderPath: source ?? "/d/x.zip",
      isFolder: false,
      defaultPackName: "x",
    }),
    ...analysis,
  };
  return {
    ...base,
    packType: type,
    packAnalysis,
    initialAnalyzeResult: { ...emptyInitialAnalyzeResult(), ...initial },
    paths: { basePath: BASE, outPath: `${BASE}/out`, fileOrFolderPath: source ?? "/d/x.zip" },
  };
}

const bp = { textFiles: [], langJson: "", path: "", folderName: "MyBP/", packIcon: null, manifest: "" };
const rp = { ...bp, folderName: "MyRP/" };

beforeEach(() => {
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});

describe("stagingTarget", () => {
  it.each<[string, Case, ImportModalType, "unzip" | "clone", string]>([
    [
      "a world archive with its content at the top",
      { type: PackType.WORLD },
      "NORMAL",
      "unzip",
      "Content/world_template/",
    ],
    [
      "a .mctemplate",
      { type: PackType.SKIN, analysis: { hasContent: true }, initial: { hasMcTemplateFormat: true } },
      "NORMAL",
      "unzip",
      "Content/world_template/",
    ],
    [
      "a .mcworld",
      { type: PackType.WORLD, initial: { hasMcWorldFormat: true } },
      "NORMAL",
      "unzip",
      "Content/",
    ],
    ["a packaged skin pack", { type: PackType.SKIN, analysis: { hasContent: true } }, "NORMAL", "unzip", ""],
    [
      "a flat behaviour pack",
      {
        analysis: { isAddonPack: true, hasBehaviorPack: true, behaviorPack: bp },
        initial: { isFlatAddonBp: true },
      },
      "ADDON",
      "unzip",
      "Content/behavior_packs/MyBP/",
    ],
    [
      "a nested resource pack",
      { analysis: { isAddonPack: true, hasResourcePack: true, resourcePack: rp } },
      "NORMAL",
      "unzip",
      "Content/resource_packs/",
    ],
    [
      "a flat resource pack for the open world",
      {
        type: PackType.WORLD,
        analysis: { isTexturePack: true, hasResourcePack: true, resourcePack: rp },
        initial: { isFlatAddonRp: true },
        world: true,
      },
      "WORLD",
      "unzip",
      "Content/world_template/resource_packs/MyRP/",
    ],
    [
      "a texture pack archive named by its add-on folder",
      {
        type: PackType.TEXTURE_PACK,
        analysis: { isTexturePack: true, pathToReplace: "Content/resource_packs/" },
        initial: { mcAddonRPFolderName: "MyRP" },
      },
      "TEXTURE",
      "unzip",
      "Content/resource_packs/",
    ],
    [
      "a texture pack archive outside a Content folder",
      { type: PackType.TEXTURE_PACK, analysis: { isTexturePack: true, pathToReplace: "RP/" } },
      "TEXTURE",
      "unzip",
      "",
    ],
    [
      "a texture pack folder picked at resource_packs",
      {
        type: PackType.TEXTURE_PACK,
        analysis: { isTexturePack: true, pathToReplace: "Content/resource_packs/RP/" },
        source: "/d/Pack/Content/resource_packs",
      },
      "TEXTURE",
      "clone",
      "Content/resource_packs/",
    ],
  ])("puts %s into its folder", (_, input, type, kind, expected) => {
    expect(stagingTarget(project(input), type, kind)).toBe(expected);
  });

  // Where the merge records an add-on's packs, by the open project's composition.
  const bothPacks = {
    analysis: {
      isAddonPack: true,
      hasBehaviorPack: true,
      hasResourcePack: true,
      behaviorPack: bp,
      resourcePack: rp,
    },
    initial: { mcAddonBPFolderName: "MyBP", mcAddonRPFolderName: "MyRP" },
  };
  const flatBp = {
    analysis: { isAddonPack: true, hasBehaviorPack: true, behaviorPack: bp },
    initial: { isFlatAddonBp: true },
  };
  const flatRp = {
    analysis: { isTexturePack: true, hasResourcePack: true, resourcePack: rp },
    initial: { isFlatAddonRp: true },
  };
  it.each<[PackType, Case, ImportModalType, string]>([
    [PackType.ADD_ON, bothPacks, "ADDON", "Content/"],
    [PackType.WORLD, bothPacks, "WORLD", "Content/world_template/"],
    [PackType.WORLD_SKIN, bothPacks, "WORLD", "Content/world_template/"],
    [PackType.WORLD_TEXTURE, bothPacks, "WORLD", "Content/world_template/"],
    [PackType.MASHUP, bothPacks, "WORLD", "Content/world_template/"],
    [PackType.DYNAMIC_WORLD, bothPacks, "WORLD", "Content/world_template/"],
    [PackType.MASHUP, bothPacks, "NORMAL", "Content/world_template/"],
    [PackType.MASHUP, flatBp, "WORLD", "Content/world_template/behavior_packs/MyBP/"],
    [PackType.WORLD_SKIN, flatBp, "NORMAL", "Content/world_template/behavior_packs/MyBP/"],
    [PackType.DYNAMIC_WORLD_SKIN, flatRp, "WORLD", "Content/world_template/resource_packs/MyRP/"],
    // A behaviour pack taken through the texture dialog is the world's: never the template's root.
    [PackType.MASHUP, flatBp, "TEXTURE", "Content/world_template/behavior_packs/MyBP/"],
    [PackType.DYNAMIC_WORLD_TEXTURE, flatBp, "TEXTURE", "Content/world_template/behavior_packs/MyBP/"],
    // Through the general dialog a lone resource pack is the project's texture pack.
    [PackType.MASHUP, flatRp, "NORMAL", "Content/resource_packs/MyRP/"],
  ])(
    "stages an add-on's packs in a %s project where the merge records them",
    (type, input, dialog, expected) => {
      expect(stagingTarget(project({ ...input, type }), dialog, "unzip")).toBe(expected);
    },
  );
});

/** True once copied; false when the copy was refused, always with a run error saying why. */
const copied = (copy: Promise<void>) =>
  copy.then(
    () => true,
    (error: unknown) => {
      if (!(error instanceof RunError)) throw error;
      return false;
    },
  );

describe("copyIntoStaging", () => {
  function shellWith(answer: unknown) {
    const calls: [string, unknown][] = [];
    const shell = fakeShell();
    const record = (name: string) => (args?: Record<string, unknown>) => {
      calls.push([name, args]);
      if (answer instanceof Error) throw answer;
      return answer;
    };
    shell.commands = {
      decompress_zip_file: record("decompress_zip_file"),
      decompress_addon_zip_file: record("decompress_addon_zip_file"),
      copy_folder_command: record("copy_folder_command"),
      pack_archive_part: record("pack_archive_part"),
    };
    connectStoreShell(shell);
    return { shell, calls };
  }

  const addon = (): Project =>
    project({
      analysis: {
        isAddonPack: true,
        hasBehaviorPack: true,
        hasResourcePack: true,
        pathToReplace: "Content/",
      },
      initial: { mcAddonBPFolderName: "MyBP", mcAddonRPFolderName: "MyRP" },
    });

  it("unpacks an add-on with both pack folder names through the add-on command, creating the target", async () => {
    const { shell, calls } = shellWith(true);
    expect(await copied(copyIntoStaging(addon(), "NORMAL", "unzip"))).toBe(true);
    expect(calls).toEqual([
      [
        "decompress_addon_zip_file",
        {
          filePath: "/d/x.zip",
          fileTargetPath: `${BASE}/out/Content`,
          deleteFile: false,
          pathToReplace: "Content/",
          bpFolderName: "MyBP",
          rpFolderName: "MyRP",
        },
      ],
    ]);
    expect(await shell.files.exists(`${BASE}/out/Content`)).toBe(true);
  });

  it.each<[string, ImportModalType, "unzip" | "clone", string, string, string]>([
    ["a repository's behaviour pack alone", "NORMAL", "clone", "packs/Behaviour", "", "copy_folder_command"],
    [
      "a repository's behaviour pack alone",
      "ADDON",
      "unzip",
      "packs/Behaviour",
      "",
      "decompress_addon_zip_file",
    ],
    [
      "both packs of a repository",
      "NORMAL",
      "clone",
      "packs/Behaviour",
      "packs/Resource",
      "copy_folder_command",
    ],
  ])(
    "moves %s into its kind folder from Content/ (%s, %s)",
    async (_case, type, kind, bpName, rpName, command) => {
      const { calls } = shellWith(true);
      const nested = project({
        analysis: { isAddonPack: true, hasBehaviorPack: true, hasResourcePack: rpName !== "" },
        initial: { mcAddonBPFolderName: bpName, mcAddonRPFolderName: rpName },
      });
      expect(await copied(copyIntoStaging(nested, type, kind))).toBe(true);
      expect(calls).toHaveLength(1);
      const [name, args] = calls[0];
      expect(name).toBe(command);
      expect(args).toMatchObject({ bpFolderName: bpName, rpFolderName: rpName });
      expect(Object.values(args as object)).toContain(`${BASE}/out/Content`);
    },
  );

  it.each(["clone", "unzip"] as const)(
    "moves a nested texture pack into its kind folder from Content/ (%s)",
    (kind) => {
      const texture = project({
        type: PackType.TEXTURE_PACK,
        analysis: { isTexturePack: true, hasResourcePack: true, pathToReplace: "Content/resource_packs/" },
        initial: { mcAddonRPFolderName: "packs/Resource" },
      });
      expect(stagingTarget(texture, "TEXTURE", kind)).toBe("Content/");
    },
  );

  it("moves a nested pack added to a world into the template's kind folder", () => {
    const world = project({
      type: PackType.WORLD,
      world: true,
      analysis: { isAddonPack: true, hasBehaviorPack: true },
      initial: { mcAddonBPFolderName: "packs/Behaviour" },
    });
    expect(stagingTarget(world, "WORLD", "clone")).toBe("Content/world_template/");
  });

  it.each<["unzip" | "clone", string, Record<string, unknown>]>([
    [
      "unzip",
      "",
      { filePath: "/d/x.zip", fileTargetPath: `${BASE}/out/Content/skin_pack`, pathToReplace: null },
    ],
    ["unzip", "Capes", { fileTargetPath: `${BASE}/out/Content/skin_pack`, pathToReplace: "Capes/" }],
    ["clone", "Capes", { sourcePath: "/d/x.zip/Capes", targetPath: `${BASE}/out/Content/skin_pack` }],
  ])(
    "stages a skin pack in the game's own form in Content/skin_pack (%s, folder %j)",
    async (kind, folder, args) => {
      const { calls } = shellWith(true);
      const skins = project({
        type: PackType.SKIN,
        analysis: { isSkinPack: true },
        initial: { skinPackFolder: folder },
      });
      expect(stagingTarget(skins, "NORMAL", kind)).toBe("Content/skin_pack/");
      expect(await copied(copyIntoStaging(skins, "NORMAL", kind))).toBe(true);
      expect(calls).toHaveLength(1);
      expect(calls[0][1]).toMatchObject(args);
    },
  );

  it.each(["clone", "unzip"] as const)(
    "stages a game-form skin pack beside an add-on on its own, and the add-on without it (%s)",
    async (kind) => {
      const { calls } = shellWith(true);
      const both = project({
        analysis: {
          isAddonPack: true,
          isSkinPack: true,
          hasBehaviorPack: true,
          hasResourcePack: true,
          pathToReplace: "Content/",
        },
        initial: { skinPackFolder: "skin_packs/natives_sp" },
        source: kind === "clone" ? "/d/Natives" : "/d/Natives.mcaddon",
      });
      expect(stagingTarget(both, "NORMAL", kind)).toBe("Content/");
      expect(await copied(copyIntoStaging(both, "NORMAL", kind))).toBe(true);
      const skins = `${BASE}/out/Content/skin_pack`;
      const packed = `${BASE}/folder-apart-import.zip`;
      const rest = { pathToReplace: "Content/", excludedFolders: ["skin_packs/natives_sp"] };
      expect(calls).toEqual(
        kind === "clone"
          ? [
              [
                "copy_folder_command",
                { sourcePath: "/d/Natives/skin_packs/natives_sp", targetPath: skins, pathToReplace: null },
              ],
              [
                "copy_folder_command",
                { sourcePath: "/d/Natives", targetPath: `${BASE}/out/Content`, ...rest },
              ],
            ]
          : [
              [
                "pack_archive_part",
                {
                  path: "/d/Natives.mcaddon",
                  partPath: "skin_packs/natives_sp/",
                  exclusions: [],
                  targetPath: packed,
                },
              ],
              [
                "decompress_zip_file",
                { filePath: packed, fileTargetPath: skins, deleteFile: true, pathToReplace: null },
              ],
              [
                "decompress_zip_file",
                {
                  filePath: "/d/Natives.mcaddon",
                  fileTargetPath: `${BASE}/out/Content`,
                  deleteFile: false,
                  ...rest,
                },
              ],
            ],
      );
    },
  );

  it.each([
    ["a false answer", false, false],
    ["a rejected call", new Error("boom"), false],
    ["any other answer", null, true],
  ])("takes %s as its answer", async (_, answer, expected) => {
    shellWith(answer);
    expect(await copied(copyIntoStaging(addon(), "NORMAL", "clone"))).toBe(expected);
  });

  it("refuses a target that names a folder outside out/", async () => {
    const { calls } = shellWith(true);
    const escaping = project({
      type: PackType.TEXTURE_PACK,
      analysis: { isTexturePack: true, pathToReplace: "Content/../../../elsewhere/" },
    });
    expect(await copied(copyIntoStaging(escaping, "TEXTURE", "unzip"))).toBe(false);
    expect(calls).toEqual([]);
  });

  it("copies nothing without a source path, or outside the desktop shell", async () => {
    const { calls } = shellWith(true);
    const noSource = addon();
    noSource.paths.fileOrFolderPath = "";
    expect(await copied(copyIntoStaging(noSource, "NORMAL", "unzip"))).toBe(false);
    connectStoreShell({ isDesktopShell: () => false });
    expect(await copied(copyIntoStaging(addon(), "NORMAL", "clone"))).toBe(false);
    expect(calls).toEqual([]);
  });
});
