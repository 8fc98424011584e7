import { toast } from "sonner";
import { describe, expect, it, vi } from "vitest";
import { ImportType, PackType } from "@/model/enums";
import { buildNewProject } from "@/model/composition";
import { createDefaultAddonPack, createDefaultTexturePack } from "@/model/defaults";
import type { Art, PackPart, Project } from "@/model/types";
import { connectImages } from "@/lib/ports";
import { fakeImages } from "@/lib/testing/fakeImages";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { must } from "@/test/must";
import { DELETE_FAILED_TOAST_ID } from "./packResetSlice";
import { createTestStore } from "./testing/testStore";

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const OUT = `${APP_DATA}/Projects/${UUID}/out`;

const icon = (): Art => ({ url_blob_path: "", file: null, path: "", virtual_path: "asset://icon" });

function imported(part: PackPart, filePath = ""): PackPart {
  return { ...part, importType: ImportType.FOLDER, filePath };
}

function setup(project: Project | null) {
  connectImages(fakeImages().images);
  const test = createTestStore(fakeShell(), { art: true });
  if (project) {
    project.arts = {
      ...project.arts,
      worldIcon: icon(),
      behaviorPackIcon: icon(),
      resourcePackIcon: icon(),
      textureIcon: icon(),
      packIcon: icon(),
    };
  }
  test.store.setState({ project });
  for (const folder of [
    "Content/world_template/db",
    "Content/world_template/behavior_packs/bp",
    "Content/behavior_packs/bp",
    "Content/resource_packs/rp",
    "Content/skin_pack",
    "Content/custom_bp",
  ])
    test.shell.files.dir(`${OUT}/${folder}`);
  const state = () => test.store.getState();
  const exists = (relative: string) => test.shell.files.nodes.has(`${OUT}/${relative}`);
  return { ...test, state, exists, project: () => must(state().project) };
}

function worldProject(type: PackType = PackType.WORLD): Project {
  const project = buildNewProject({ type, uuid: UUID, now: 0, partnerArt: null });
  const { behaviorPack, resourcePack } = createDefaultAddonPack();
  const key = type === PackType.DYNAMIC_WORLD ? "dynamicWorldPack" : "worldPack";
  const pack = must(project[key]);
  project[key] = {
    world: imported(pack.world),
    behaviorPack: imported(behaviorPack),
    resourcePack: imported(resourcePack),
  };
  return project;
}

/** A world whose behaviour pack sits in `behavior_packs/bp` of the template. */
function worldWithBp(): Project {
  const project = worldProject();
  must(must(project.worldPack).behaviorPack).folderName = "bp";
  return project;
}

describe("resetWorld", () => {
  it("without a project does nothing and answers false", async () => {
    const { state } = setup(null);
    expect(await state().resetWorld("WORLD")).toBe(false);
    expect(await state().resetTexture()).toBe(false);
  });

  it.each([
    ["WORLD", PackType.WORLD, "worldPack"],
    ["DYNAMIC_WORLD", PackType.DYNAMIC_WORLD, "dynamicWorldPack"],
  ] as const)(
    "%s empties the world container, its staging folder and its three icons",
    async (kind, type, key) => {
      const { state, exists, project } = setup(worldProject(type));
      expect(await state().resetWorld(kind)).toBe(true);
      const container = must(project()[key]);
      expect(container.world).toBeUndefined();
      expect("behaviorPack" in container || "resourcePack" in container).toBe(false);
      expect(exists("Content/world_template")).toBe(false);
      expect(exists("Content/skin_pack")).toBe(true);
      const { arts } = project();
      expect([arts.worldIcon, arts.behaviorPackIcon, arts.resourcePackIcon]).toEqual([null, null, null]);
      expect(arts.packIcon).not.toBeNull();
    },
  );

  it.each([
    ["WORLD", "worldPack", "dynamicWorldPack"],
    ["DYNAMIC_WORLD", "dynamicWorldPack", "worldPack"],
  ] as const)(
    "%s on a project that also holds the other world keeps their shared folder",
    async (kind, key, other) => {
      const project = worldProject();
      project.dynamicWorldPack = worldProject(PackType.DYNAMIC_WORLD).dynamicWorldPack;
      const { state, exists, project: current } = setup(project);
      expect(await state().resetWorld(kind)).toBe(true);
      expect(current()[key]?.world).toBeUndefined();
      expect(current()[other]?.world).toBeDefined();
      expect(exists("Content/world_template/db")).toBe(true);
      expect(exists("Content/world_template/behavior_packs/bp")).toBe(true);
      expect(current().arts.worldIcon).not.toBeNull();
    },
  );

  it("takes the behaviour pack out of a world, from its default folder, and keeps the rest", async () => {
    const start = worldProject();
    // A pack without a folder name sits straight in the kind folder.
    delete must(must(start.worldPack).behaviorPack).folderName;
    const { state, exists, project } = setup(start);
    expect(await state().resetWorld("BEHAVIOR_PACK")).toBe(true);
    const pack = must(project().worldPack);
    expect(pack.behaviorPack).toBeUndefined();
    expect(pack.resourcePack).toBeDefined();
    expect(pack.world.importType).toBe(ImportType.FOLDER);
    expect(exists("Content/world_template/behavior_packs")).toBe(false);
    expect(exists("Content/world_template/db")).toBe(true);
    expect(project().arts.behaviorPackIcon).toBeNull();
    expect(project().arts.resourcePackIcon).not.toBeNull();
  });

  it.each([
    ["WORLD", PackType.WORLD, "worldPack"],
    ["DYNAMIC_WORLD", PackType.DYNAMIC_WORLD, "dynamicWorldPack"],
  ] as const)(
    "takes a %s's own pack out of its template folder and out of the world's packed part",
    async (_kind, type, key) => {
      const project = worldProject(type);
      const container = must(project[key]);
      // A world's own packs are recorded by where they sat in the source, not where they are staged.
      container.behaviorPack = {
        ...imported(must(container.behaviorPack), "behavior_packs/bp/manifest.json"),
        importType: ImportType.FILE,
        folderName: "bp",
      };
      container.world = {
        ...container.world,
        importType: ImportType.FILE,
        file: { archivePath: "/parts/world.zip", partPath: "", exclusions: [] },
        excludedFolders: ["resource_packs/gone"],
      };
      const test = setup(project);
      test.shell.files.dir(`${OUT}/Content/world_template/behavior_packs/other`);

      expect(await test.state().resetWorld("BEHAVIOR_PACK")).toBe(true);
      expect(test.exists("Content/world_template/behavior_packs/bp")).toBe(false);
      expect(test.exists("Content/world_template/behavior_packs/other")).toBe(true);
      const after = must(test.project()[key]);
      expect(after.behaviorPack).toBeUndefined();
      expect(after.world.excludedFolders).toEqual(["resource_packs/gone", "behavior_packs/bp"]);

      // A pack made here is kept by its folder name.
      await test.state().resetWorld("RESOURCE_PACK");
      expect(must(test.project()[key]).world.excludedFolders?.at(-1)).toBe("resource_packs/Default_Pack");

      // A world copied from a folder has no packed part to leave anything out of.
      const again = setup(worldProject(type));
      await again.state().resetWorld("RESOURCE_PACK");
      expect(must(again.project()[key]).world.excludedFolders).toBeUndefined();
    },
  );

  it("takes an add-on pack out from its own folder, and never a folder outside the staging folder", async () => {
    const project = buildNewProject({ type: PackType.ADD_ON, uuid: UUID, now: 0, partnerArt: null });
    const addon = must(project.addonPack);
    project.addonPack = {
      behaviorPack: imported(addon.behaviorPack, "Content/custom_bp"),
      resourcePack: imported(addon.resourcePack, "../../../Sessions"),
    };
    const test = setup(project);
    test.shell.files.dir(`${APP_DATA}/Sessions`);
    await test.state().resetWorld("BEHAVIOR_PACK");
    expect(test.exists("Content/custom_bp")).toBe(false);
    expect(test.exists("Content/behavior_packs/bp")).toBe(true);
    expect(test.project().addonPack?.behaviorPack).toBeUndefined();

    await test.state().resetWorld("RESOURCE_PACK");
    expect(test.shell.files.nodes.has(`${APP_DATA}/Sessions`)).toBe(true);
    // The container starts from the add-on defaults again, so the emptied behaviour pack is a default one.
    expect(test.project().addonPack?.resourcePack).toBeUndefined();
    expect(test.project().addonPack?.behaviorPack.importType).toBe(ImportType.UNKNOWN);
    expect(test.project().arts.resourcePackIcon).toBeNull();
  });

  it("takes a folder out of out/ whole even when the folder set aside cannot be removed", async () => {
    const test = setup(worldWithBp());
    test.shell.files.file(`${OUT}/Content/world_template/behavior_packs/bp/manifest.json`, "{}");
    const remove = test.shell.files.remove.bind(test.shell.files);
    vi.spyOn(test.shell.files, "remove").mockImplementation(async (path, options) => {
      if (path.includes("/removed/")) throw new Error("remove failed: Permission denied");
      return remove(path, options);
    });
    expect(await test.state().resetWorld("BEHAVIOR_PACK")).toBe(true);
    expect(test.exists("Content/world_template/behavior_packs/bp")).toBe(false);
    expect(test.project().worldPack?.behaviorPack).toBeUndefined();
  });
  it.each([
    [PackType.MASHUP, "worldPack"],
    [PackType.WORLD_SKIN, "worldPack"],
    [PackType.DYNAMIC_WORLD_TEXTURE, "dynamicWorldPack"],
  ] as const)(
    "takes a %s project's pack out of its record, its own folder and its icon",
    async (type, key) => {
      const project = worldProject(key === "worldPack" ? PackType.WORLD : PackType.DYNAMIC_WORLD);
      project.packType = type;
      const pack = must(project[key]);
      pack.resourcePack = imported(must(pack.resourcePack), "Content/world_template/resource_packs/rp");
      const test = setup(project);
      test.shell.files.dir(`${OUT}/Content/world_template/resource_packs/rp`);
      test.shell.files.dir(`${OUT}/Content/world_template/resource_packs/other`);
      expect(await test.state().resetWorld("RESOURCE_PACK")).toBe(true);
      expect(test.project()[key]?.resourcePack).toBeUndefined();
      expect(test.project()[key]?.behaviorPack).toBeDefined();
      expect(test.exists("Content/world_template/resource_packs/rp")).toBe(false);
      // Another pack the world attached stays.
      expect(test.exists("Content/world_template/resource_packs/other")).toBe(true);
      expect(test.project().arts.resourcePackIcon).toBeNull();
    },
  );
});

describe("a Delete whose files cannot be taken out", () => {
  const texture = () => {
    const project = buildNewProject({ type: PackType.TEXTURE_PACK, uuid: UUID, now: 0, partnerArt: null });
    project.texturePack = { ...createDefaultTexturePack(), importType: ImportType.FILE };
    return project;
  };
  it.each([
    [
      "a world's behaviour pack",
      worldWithBp,
      "BEHAVIOR_PACK",
      "Content/world_template/behavior_packs/bp",
      "behaviorPackIcon",
      "common.bp",
    ],
    ["a world", worldProject, "WORLD", "Content/world_template", "worldIcon", "project.world"],
    ["a texture pack", texture, "TEXTURE", "Content/resource_packs", "textureIcon", "project.texturePack"],
  ] as const)(
    "%s: answers false, says why, and keeps record, files and icon; the next try deletes it",
    async (_, make, kind, folder, iconSlot, label) => {
      const test = setup(make());
      test.store.setState({
        t: (key: string, values?: Record<string, unknown>) => `${key} ${JSON.stringify(values ?? {})}`,
      });
      test.shell.files.dir(`${OUT}/${folder}`);
      const before = test.project();
      const shown = vi.spyOn(toast, "error").mockClear().mockReturnValue("");
      const rename = vi
        .spyOn(test.shell.files, "rename")
        .mockRejectedValueOnce(
          new Error(`cannot rename ${OUT}/${folder} to ${APP_DATA}/x: Permission denied`),
        );
      const reset = () => (kind === "TEXTURE" ? test.state().resetTexture() : test.state().resetWorld(kind));

      expect(await reset()).toBe(false);
      expect(test.project()).toBe(before);
      expect(test.project().arts[iconSlot]).not.toBeNull();
      expect(test.exists(folder)).toBe(true);
      const [message, options] = must(shown.mock.calls[0]);
      expect(options).toMatchObject({ id: DELETE_FAILED_TOAST_ID });
      expect(JSON.parse(String(message).slice("pack.errors.deleteFailed ".length))).toEqual({
        pack: `${label} {}`,
        folder,
        reason: "Permission denied",
      });
      expect(String(message)).not.toContain(APP_DATA);

      rename.mockRestore();
      expect(await reset()).toBe(true);
      expect(test.exists(folder)).toBe(false);
      expect(test.project().arts[iconSlot]).toBeNull();
    },
  );
});

describe("resetTexture", () => {
  it("removes the default texture folder, resets the record and clears the texture icon", async () => {
    const project = buildNewProject({ type: PackType.TEXTURE_PACK, uuid: UUID, now: 0, partnerArt: null });
    const texture = createDefaultTexturePack();
    project.texturePack = {
      ...texture,
      importType: ImportType.FILE,
      manifest: { ...texture.manifest, header: { ...texture.manifest.header, version: [2, 0, 0] } },
    };
    const test = setup(project);
    expect(await test.state().resetTexture()).toBe(true);
    expect(test.exists("Content/resource_packs")).toBe(false);
    const pack = must(test.project().texturePack);
    expect(pack.importType).toBe(ImportType.UNKNOWN);
    expect(pack.manifest.header.version).toEqual([]);
    expect(test.project().arts.textureIcon).toBeNull();
    expect(test.project().arts.worldIcon).not.toBeNull();
  });
});
