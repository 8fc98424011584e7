import { describe, expect, it } from "vitest";
import en from "@/dictionaries/en.json";
import { PackType } from "@/model/enums";
import { must } from "@/test/must";
import type { Project } from "@/model/types";
import { translate, type Messages, type TranslationValues } from "@/lib/translate";
import {
  checkProjectArts,
  checkProjectParts,
  checkResultText,
  checkWizardStep,
  getPartChecksInfo,
} from "./projectChecks";
import { namedAddonPack, namedSkinPack, namedTexturePack, namedWorldPack, projectOf } from "./checkFixtures";

const t = (key: string, values?: TranslationValues) => translate(en as Messages, key, values);

function unnamedSkin() {
  const pack = namedSkinPack();
  pack.skinList[0].name = "";
  return pack;
}

function freeSkins(count: number) {
  const pack = namedSkinPack(count);
  for (const skin of pack.skinList) skin.price = "free";
  return pack;
}

function moduleless() {
  const pack = namedTexturePack();
  pack.manifest.modules = [];
  return pack;
}

function undescribedWorld() {
  const group = namedWorldPack();
  group.world.texts[0].packDescription = "";
  return group;
}

describe("checkProjectParts", () => {
  const skinPack = namedSkinPack();
  const texturePack = namedTexturePack();
  const worldPack = namedWorldPack();

  it.each<[string, PackType, Partial<Project>, string | undefined]>([
    ["a skin pack", PackType.SKIN, { skinPack }, undefined],
    [
      "a skin pack of five",
      PackType.SKIN,
      { skinPack: namedSkinPack(5) },
      "You need to add at least 6 skin to the Skin Pack",
    ],
    ["a world", PackType.WORLD, { worldPack }, undefined],
    [
      "a dynamic world judged by its own group",
      PackType.DYNAMIC_WORLD,
      { worldPack: undescribedWorld(), dynamicWorldPack: worldPack },
      undefined,
    ],
    [
      "a dynamic world without its group",
      PackType.DYNAMIC_WORLD,
      { worldPack },
      "You Have to start a Map Project first",
    ],
    [
      "a world skin with an unnamed skin",
      PackType.WORLD_SKIN,
      { worldPack, skinPack: unnamedSkin() },
      undefined,
    ],
    [
      "a dynamic world skin with no skin pack",
      PackType.DYNAMIC_WORLD_SKIN,
      { dynamicWorldPack: worldPack },
      undefined,
    ],
    ["a texture pack", PackType.TEXTURE_PACK, { texturePack }, undefined],
    ["an add-on", PackType.ADD_ON, { addonPack: namedAddonPack() }, undefined],
    ["an add-on without its part", PackType.ADD_ON, {}, "You Have to start an Add-on Project first"],
    [
      "an add-on with the three free skins its import brought",
      PackType.ADD_ON,
      { addonPack: namedAddonPack(), skinPack: freeSkins(3) },
      "You can only have 2 free skins in a Pack.",
    ],
    [
      "an add-on with two skins, free",
      PackType.ADD_ON,
      { addonPack: namedAddonPack(), skinPack: freeSkins(2) },
      undefined,
    ],
    [
      "an add-on whose skins pass and whose add-on does not",
      PackType.ADD_ON,
      { skinPack: freeSkins(2) },
      "You Have to start an Add-on Project first",
    ],
    [
      "a texture skin with one skin",
      PackType.TEXTURE_SKIN,
      { skinPack: namedSkinPack(1), texturePack },
      undefined,
    ],
    [
      "a texture skin with an unnamed skin",
      PackType.TEXTURE_SKIN,
      { skinPack: unnamedSkin(), texturePack: moduleless() },
      "Every Skin needs to have a name",
    ],
    [
      "a texture skin without modules",
      PackType.TEXTURE_SKIN,
      { skinPack, texturePack: moduleless() },
      "The ResourcePack must contain at least one module.",
    ],
    [
      "a world texture without modules",
      PackType.WORLD_TEXTURE,
      { worldPack, texturePack: moduleless() },
      "The ResourcePack must contain at least one module.",
    ],
    [
      "a dynamic world texture missing its world",
      PackType.DYNAMIC_WORLD_TEXTURE,
      { texturePack },
      "You Have to start a Map Project first",
    ],
    ["a mash-up", PackType.MASHUP, { skinPack, worldPack, texturePack }, undefined],
    [
      "a mash-up on a dynamic world",
      PackType.MASHUP,
      { skinPack, dynamicWorldPack: worldPack, texturePack },
      undefined,
    ],
    [
      "a mash-up prefers its world",
      PackType.MASHUP,
      { skinPack, worldPack: undescribedWorld(), dynamicWorldPack: worldPack, texturePack },
      "You need to set a description for the World Pack",
    ],
    [
      "a mash-up with neither world",
      PackType.MASHUP,
      { skinPack, texturePack },
      "You Have to start a Map Project first",
    ],
    [
      "a mash-up judges its skin pack first",
      PackType.MASHUP,
      { skinPack: unnamedSkin() },
      "Every Skin needs to have a name",
    ],
  ])("%s", (_, packType, parts, expected) => {
    const result = checkProjectParts(projectOf(packType, parts));
    expect(result?.success).toBe(expected === undefined);
    if (result && expected !== undefined) expect(checkResultText(result, t)).toBe(expected);
  });

  it.each([PackType.NONE, "other" as PackType])("has no part checks for %s", (packType) => {
    expect(checkProjectParts(projectOf(packType))).toBeUndefined();
    expect(getPartChecksInfo(packType)).toBeUndefined();
  });

  it("names what it checks, except for a plain skin pack", () => {
    expect(getPartChecksInfo(PackType.SKIN)).toBeUndefined();
    expect(getPartChecksInfo(PackType.DYNAMIC_WORLD_TEXTURE)).toBe("Checking Dynamic World Texture Files");
    expect(getPartChecksInfo(PackType.ADD_ON)).toBe("Checking Addon Pack Files");
  });
});

describe("checkResultText", () => {
  it("fills the part's name in, or nothing when the failure names no part", () => {
    const group = namedWorldPack();
    must(group.resourcePack).texts[0].packDescription = "";
    const result = checkProjectParts(projectOf(PackType.WORLD, { worldPack: group }));
    expect(checkResultText(must(result), t)).toBe("You need to set a description for the Resource Pack");
    expect(checkResultText({ success: false, message: "pack.errors.mapPackNeedsFile" }, t)).toBe(
      "You need to set a file for the ",
    );
  });

  it("shows the literal text of a project without a type", () => {
    expect(checkResultText(checkProjectArts(projectOf(PackType.NONE)), t)).toBe("Pack type is NONE");
  });
});

describe("checkWizardStep", () => {
  it.each<[string, Project, boolean]>([
    ["project.art", projectOf(PackType.WORLD), true],
    [
      "project.art",
      projectOf(PackType.WORLD, { arts: { ...projectOf(PackType.WORLD).arts, keyArt: null } }),
      false,
    ],
    ["project.art", { ...projectOf(PackType.ADD_ON), arts: {} as Project["arts"] }, false],
    ["project.skinPack", projectOf(PackType.TEXTURE_SKIN, { skinPack: namedSkinPack(1) }), true],
    ["project.skinPack", projectOf(PackType.SKIN, { skinPack: namedSkinPack(1) }), false],
    ["project.world", projectOf(PackType.WORLD, { worldPack: namedWorldPack() }), true],
    // A mash-up's world step judges what its world page edits: the dynamic world when it has no world.
    ["project.world", projectOf(PackType.MASHUP, { dynamicWorldPack: namedWorldPack() }), true],
    ["project.world", projectOf(PackType.MASHUP, { dynamicWorldPack: undescribedWorld() }), false],
    [
      "project.world",
      projectOf(PackType.MASHUP, { worldPack: undescribedWorld(), dynamicWorldPack: namedWorldPack() }),
      false,
    ],
    ["project.dynamicWorld", projectOf(PackType.DYNAMIC_WORLD, { dynamicWorldPack: namedWorldPack() }), true],
    ["project.texturePack", projectOf(PackType.TEXTURE_PACK, { texturePack: moduleless() }), false],
    ["project.addOn", projectOf(PackType.ADD_ON, { addonPack: namedAddonPack() }), true],
    ["project.skinPack", projectOf(PackType.ADD_ON, { skinPack: freeSkins(3) }), false],
    ["project.package", projectOf(PackType.SKIN, { skinPack: namedSkinPack() }), false],
    ["packType", projectOf(PackType.SKIN), false],
  ])("%s on %#", (title, project, expected) => {
    expect(checkWizardStep(title, project)).toBe(expected);
  });
});
