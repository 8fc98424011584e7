import { PackType } from "@/model/enums";
import { buildNewProject } from "@/model/composition";
import type { Project } from "@/model/types";
import { getPackName } from "./packName";
import { writerPlan } from "./writerPlan";
import { must } from "@/test/must";

const UUID = "5f0c2b1a-9d3e-4c7b-8a6f-1e2d3c4b5a69";

function project(type: PackType, names: { skin?: string; texture?: string; world?: string } = {}): Project {
  const base = buildNewProject({ type, uuid: UUID, now: 1, partnerArt: null });
  if (names.skin !== undefined && base.skinPack) base.skinPack.texts[0].packName = names.skin;
  if (names.texture !== undefined && base.texturePack) base.texturePack.texts[0].packName = names.texture;
  if (names.world !== undefined && base.worldPack) base.worldPack.world.texts[0].packName = names.world;
  return base;
}

/** A project of a combined type, from the parts of the types given. */
function combined(type: PackType, ...parts: PackType[]): Project {
  const result = project(parts[0]);
  for (const part of parts.slice(1)) Object.assign(result, newParts(part));
  result.packType = type;
  return result;
}

function newParts(type: PackType): Partial<Project> {
  const { skinPack, texturePack, worldPack, dynamicWorldPack } = project(type);
  return Object.fromEntries(
    Object.entries({ skinPack, texturePack, worldPack, dynamicWorldPack }).filter(
      ([, part]) => part !== null,
    ),
  );
}

describe("the pack name of a run", () => {
  it.each([
    [project(PackType.SKIN, { skin: "My cool pack" }), "MyCoolPack"],
    [project(PackType.SKIN), "unfinishedSkinPack"],
    [project(PackType.TEXTURE_PACK), "unfinishedTexturePack"],
    [combined(PackType.WORLD_SKIN, PackType.WORLD, PackType.SKIN), "unfinishedWorld_skinPack"],
    [project(PackType.SKIN, { skin: "  " }), "unfinishedSkinPack"],
  ])("%#: %s", (given, name) => {
    expect(getPackName(given)).toBe(name);
  });
});

describe("writerPlan", () => {
  const steps = (given: Project, name = "N") =>
    writerPlan(given, name)?.map((step) => [step.part, step.toastId, step.stopsOnFailure]);

  it.each([
    [PackType.SKIN, [["Skin Pack", "skin-pack-error", true]]],
    [PackType.TEXTURE_PACK, [["Texture Pack", "texture-pack-error", true]]],
    [PackType.ADD_ON, [["Addon Pack", "addOn-pack-error", true]]],
    [PackType.WORLD, [["World Pack", "world-pack-error", true]]],
    [PackType.DYNAMIC_WORLD, [["Dynamic World Pack", "dynamic-world-pack-error", true]]],
  ])("runs the one writer of a %s project", (type, expected) => {
    expect(steps(project(type))).toEqual(expected);
  });

  it("writes the skin pack an add-on's import brought beside it, then the add-on", () => {
    const addon = combined(PackType.ADD_ON, PackType.ADD_ON, PackType.SKIN);
    expect(steps(addon)).toEqual([
      ["Skin Pack", "skin-pack-error", true],
      ["Addon Pack", "addOn-pack-error", true],
    ]);
  });

  it("lets the skin writer of a dynamic world go on, leaving the stop to the last result", () => {
    expect(steps(combined(PackType.DYNAMIC_WORLD_SKIN, PackType.DYNAMIC_WORLD, PackType.SKIN))).toEqual([
      ["Dynamic World Pack", "dynamic-world-skin-pack-error", true],
      ["Skin Pack", "skin-pack-error", false],
    ]);
  });

  it("runs a mash-up's world writer only for the world group it has", () => {
    const mashup = combined(PackType.MASHUP, PackType.SKIN, PackType.TEXTURE_PACK, PackType.DYNAMIC_WORLD);
    expect(steps(mashup)?.map(([part]) => part)).toEqual(["Skin Pack", "Texture Pack", "Dynamic World Pack"]);
    mashup.dynamicWorldPack = null;
    expect(steps(mashup)?.map(([part]) => part)).toEqual(["Skin Pack", "Texture Pack"]);
  });

  it("returns nothing for a type without writers", () => {
    expect(writerPlan(project(PackType.NONE), "N")).toBeNull();
  });

  /** The folder name each texture writer of the plan is handed. */
  async function textureFolder(given: Project, name: string): Promise<string | undefined> {
    let folder: string | undefined;
    const writers = {
      packageTexturePack: async (_p: Project, _e: unknown, _i: unknown, n: string) => {
        folder = n;
        return { success: true };
      },
    };
    const step = writerPlan(given, name)?.find((candidate) => candidate.part === "Texture Pack");
    await step?.run(writers as never, {} as never);
    return folder;
  }

  it.each([
    ["a texture pack, named", project(PackType.TEXTURE_PACK, { texture: "Deep blue" }), "DeepBlue"],
    ["a texture pack, unnamed", project(PackType.TEXTURE_PACK), "unfinishedTexturePack"],
    [
      "a world and texture, unnamed",
      combined(PackType.WORLD_TEXTURE, PackType.WORLD, PackType.TEXTURE_PACK),
      "unfinishedWorld_texturePack",
    ],
    [
      "a texture and skin, unnamed",
      combined(PackType.TEXTURE_SKIN, PackType.SKIN, PackType.TEXTURE_PACK),
      "unfinishedTexturePack",
    ],
  ])("names the texture folder of %s", async (_, given, folder) => {
    expect(await textureFolder(given, getPackName(given))).toBe(folder);
  });

  it("names a mash-up's texture folder after the mash-up, not the texture pack", async () => {
    const mashup = combined(PackType.MASHUP, PackType.WORLD, PackType.SKIN, PackType.TEXTURE_PACK);
    must(mashup.worldPack).world.texts[0].packName = "Castle quest";
    must(mashup.texturePack).texts[0].packName = "Stone";
    expect(await textureFolder(mashup, getPackName(mashup))).toBe("CastleQuest");
    must(mashup.worldPack).world.texts[0].packName = "";
    expect(await textureFolder(mashup, getPackName(mashup))).toBe("unfinishedTexturePack");
  });
});
