import { describe, expect, it } from "vitest";
import { PackType } from "@/model/enums";
import { getTileState, HOME_TILES, tileFrameUrl, type TileProject } from "./tiles";

const part = {};
type Parts = Partial<Record<keyof Omit<TileProject, "packType">, object>>;
const project = (packType: PackType, parts: Parts): TileProject =>
  ({
    packType,
    worldPack: null,
    dynamicWorldPack: null,
    skinPack: null,
    texturePack: null,
    ...parts,
  }) as TileProject;

const ORDER = [
  PackType.SKIN,
  PackType.WORLD,
  PackType.DYNAMIC_WORLD,
  PackType.TEXTURE_PACK,
  PackType.MASHUP,
  PackType.ADD_ON,
];

// Per tile, in grid order: A active and part of the combination, a active alone, c choosable, - disabled.
const CASES: [string, TileProject | null, string][] = [
  ["no project", null, "cccccc"],
  ["skin", project(PackType.SKIN, { skinPack: part }), "acccc-"],
  ["world", project(PackType.WORLD, { worldPack: part }), "ca-cc-"],
  ["dynamic world", project(PackType.DYNAMIC_WORLD, { dynamicWorldPack: part }), "c-acc-"],
  ["texture", project(PackType.TEXTURE_PACK, { texturePack: part }), "cccac-"],
  ["world + skin", project(PackType.WORLD_SKIN, { worldPack: part, skinPack: part }), "AA-cc-"],
  [
    "dynamic world + skin",
    project(PackType.DYNAMIC_WORLD_SKIN, { dynamicWorldPack: part, skinPack: part }),
    "A-Acc-",
  ],
  ["texture + skin", project(PackType.TEXTURE_SKIN, { texturePack: part, skinPack: part }), "AccAc-"],
  ["world + texture", project(PackType.WORLD_TEXTURE, { worldPack: part, texturePack: part }), "cA-Ac-"],
  [
    "dynamic world + texture",
    project(PackType.DYNAMIC_WORLD_TEXTURE, { dynamicWorldPack: part, texturePack: part }),
    "c-AAc-",
  ],
  [
    "mash-up with a world",
    project(PackType.MASHUP, { worldPack: part, skinPack: part, texturePack: part }),
    "AA-Aa-",
  ],
  [
    "mash-up with a dynamic world",
    project(PackType.MASHUP, { dynamicWorldPack: part, skinPack: part, texturePack: part }),
    "A-AAa-",
  ],
  ["add-on", project(PackType.ADD_ON, {}), "-----a"],
  ["none", project(PackType.NONE, {}), "------"],
];

function code(tile: PackType, value: TileProject | null): string {
  const { active, choosable, partOfCombination } = getTileState(tile, value);
  if (active) return partOfCombination ? "A" : "a";
  return choosable ? "c" : "-";
}

describe("getTileState", () => {
  it.each(CASES)("with %s", (_name, value, expected) => {
    expect(ORDER.map((tile) => code(tile, value)).join("")).toBe(expected);
  });

  it("counts an absent part field as present, as only null marks a missing part", () => {
    const mashup = {
      packType: PackType.MASHUP,
      worldPack: null,
      skinPack: null,
      texturePack: null,
    } as unknown as TileProject;
    expect(code(PackType.DYNAMIC_WORLD, mashup)).toBe("A");
    expect(code(PackType.WORLD, mashup)).toBe("-");
  });
});

describe("tiles", () => {
  it("lie on the grid in their order, with two-digit frame names", () => {
    expect(HOME_TILES.map((tile) => tile.packType)).toEqual(ORDER);
    expect(tileFrameUrl("skin_pack", 7)).toBe("/gif/skin_pack/skin_pack_07.png");
    expect(tileFrameUrl("add_on", 23)).toBe("/gif/add_on/add_on_23.png");
  });
});
