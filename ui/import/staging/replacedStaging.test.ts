import { beforeEach, describe, expect, it, vi } from "vitest";
import { LogManager } from "@/lib/log/LogManager";
import { PackType } from "@/model/enums";
import { createPackAnalysis, emptyInitialAnalyzeResult, type PackAnalysis } from "@/model/analysis";
import { buildNewProject } from "@/model/composition";
import { createDefaultSkinPack, createDefaultTexturePack } from "@/model/defaults";
import type { PackPart, Project, WorldPack } from "@/model/types";
import { APP_DATA, FakeFileStore } from "@/lib/testing/fakeShell";
import { migrateProjects } from "../merge/migrateProjects";
import type { ImportedParts } from "../types";
import { clearStagedFolders, replacedStagingFolders } from "./replacedStaging";
import type { ImportModalType } from "../types";

vi.mock("sonner", () => ({ toast: { error: vi.fn() } }));

const UUID = "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";
const BASE = `${APP_DATA}/Projects/${UUID}`;

const pack = (tag: string): PackPart => ({ ...createDefaultTexturePack(), filePath: tag });
const world = (tag: string, packs: "bp" | "rp" | "both" | "none" = "both"): WorldPack => ({
  world: pack(`${tag}-world`),
  ...(packs === "bp" || packs === "both" ? { behaviorPack: pack(`${tag}-bp`) } : {}),
  ...(packs === "rp" || packs === "both" ? { resourcePack: pack(`${tag}-rp`) } : {}),
});

function open(type: PackType, change: Partial<Project> = {}): Project {
  return { ...buildNewProject({ type, uuid: UUID, now: 0, partnerArt: null }), ...change };
}

const noParts = (): ImportedParts => ({
  skinPack: null,
  worldPack: null,
  dynamicWorldPack: null,
  texturePack: null,
  addonPack: null,
});

/** Merges the parts into the open project as a real import does and lists the folders to clear. */
async function cleared(
  before: Project,
  flags: Partial<PackAnalysis>,
  given: Partial<ImportedParts>,
  type: ImportModalType = "NORMAL",
): Promise<string[]> {
  const parts = { ...noParts(), ...given };
  const imported: Project = {
    ...open(PackType.NONE),
    ...parts,
    packAnalysis: {
      ...createPackAnalysis(emptyInitialAnalyzeResult(), {
        fileOrFolderPath: "/d/x.zip",
        isFolder: false,
        defaultPackName: "x",
      }),
      ...flags,
    },
  } as Project;
  const after = migrateProjects(before, imported, type).project;
  return replacedStagingFolders(before, after, parts).map(({ folder, except }) =>
    except.length ? `${folder} but ${except.join(", ")}` : folder,
  );
}

beforeEach(() => {
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});

describe("replacedStagingFolders", () => {
  it("clears the skin pack a skin import replaces, and nothing of a world it joins", async () => {
    expect(
      await cleared(open(PackType.SKIN), { isSkinPack: true }, { skinPack: createDefaultSkinPack() }),
    ).toEqual(["Content/skin_pack"]);
    const worldOnly = open(PackType.WORLD, { worldPack: world("N") });
    expect(await cleared(worldOnly, { isSkinPack: true }, { skinPack: createDefaultSkinPack() })).toEqual([]);
  });

  it("clears the world's own files and the packs the import brings, keeping a pack it lacks", async () => {
    const before = open(PackType.WORLD, { worldPack: world("N") });
    const result = await cleared(
      before,
      { isWorldPack: true, hasBehaviorPack: true },
      { worldPack: world("E", "bp") },
    );
    expect(result).toEqual([
      "Content/world_template but behavior_packs, resource_packs",
      "Content/world_template/behavior_packs",
    ]);
  });

  it("keeps the template a dynamic world still uses", async () => {
    const before = open(PackType.WORLD, {
      worldPack: world("N", "none"),
      dynamicWorldPack: world("D", "rp"),
    });
    expect(await cleared(before, { isWorldPack: true }, { worldPack: world("E", "none") })).toEqual([]);
    // A dynamic world added beside a world replaces nothing.
    const worldAlone = open(PackType.WORLD, { worldPack: world("N") });
    expect(await cleared(worldAlone, { isDynamicWorldPack: true }, { dynamicWorldPack: world("E") })).toEqual(
      [],
    );
  });

  it("clears the texture pack a texture import replaces, and a world's pack a texture replaces", async () => {
    const texture = open(PackType.TEXTURE_PACK, { texturePack: pack("N") });
    expect(await cleared(texture, { isTexturePack: true }, { texturePack: pack("E") })).toEqual([
      "Content/resource_packs",
    ]);
    const before = open(PackType.WORLD, { worldPack: world("N") });
    const result = await cleared(
      before,
      // The texture reading marks the analysis as a world's.
      { isTexturePack: true, isWorldPack: true },
      { worldPack: { resourcePack: pack("E") } },
      "WORLD",
    );
    expect(result).toEqual(["Content/world_template/resource_packs"]);
  });
});

describe("clearStagedFolders", () => {
  it("removes the folders, or everything of a folder but its exceptions", async () => {
    const files = new FakeFileStore();
    const out = `${BASE}/out/Content`;
    files
      .file(`${out}/world_template/level.dat`, "old")
      .file(`${out}/world_template/db/000001.ldb`, "old")
      .file(`${out}/world_template/behavior_packs/bp/manifest.json`, "{}")
      .file(`${out}/world_template/resource_packs/rp/manifest.json`, "{}")
      .file(`${out}/skin_pack/old_skin.png`, "old")
      .file(`${out}/resource_packs/rp/manifest.json`, "{}");
    const failed = await clearStagedFolders(files, BASE, [
      { folder: "Content/world_template", except: ["behavior_packs", "resource_packs"] },
      { folder: "Content/skin_pack", except: [] },
      { folder: "../../escape", except: [] },
    ]);
    expect(failed).toEqual([]);
    expect(
      files.paths().filter((path) => path.startsWith(`${out}/`) && files.text(path) !== undefined),
    ).toEqual([
      `${out}/resource_packs/rp/manifest.json`,
      `${out}/world_template/behavior_packs/bp/manifest.json`,
      `${out}/world_template/resource_packs/rp/manifest.json`,
    ]);
  });
});
