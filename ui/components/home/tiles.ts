import { PackType } from "@/model/enums";
import type { Project } from "@/model/types";

/** One pack-type tile of the home page. */
export interface HomeTile {
  packType: PackType;
  /** Dictionary key of the tile's name. */
  nameKey: string;
  /** Folder and file prefix of the 24 animation frames under "/gif/". */
  folder: string;
  /** Background class of a choosable or active tile. */
  accentClass: string;
}

/** The six tiles, in their order on the three-column grid. */
export const HOME_TILES: readonly HomeTile[] = [
  { packType: PackType.SKIN, nameKey: "home.skinPack", folder: "skin_pack", accentClass: "bg-skin-1" },
  { packType: PackType.WORLD, nameKey: "home.world", folder: "world_icon", accentClass: "bg-world-1" },
  {
    packType: PackType.DYNAMIC_WORLD,
    nameKey: "home.dynamicWorlds",
    folder: "dynamic_world",
    accentClass: "bg-dynamicWorld-1",
  },
  {
    packType: PackType.TEXTURE_PACK,
    nameKey: "home.texturePack",
    folder: "texture_pack",
    accentClass: "bg-texture-1",
  },
  { packType: PackType.MASHUP, nameKey: "home.mashup", folder: "mashup", accentClass: "bg-mashup-1" },
  { packType: PackType.ADD_ON, nameKey: "home.add_on", folder: "add_on", accentClass: "bg-mashup-1" },
];

export const TILE_FRAME_COUNT = 24;

/** Address of frame `index` (0 to 23) of a tile. */
export function tileFrameUrl(folder: string, index: number): string {
  return `/gif/${folder}/${folder}_${String(index).padStart(2, "0")}.png`;
}

// Tiles that make up each combined type; a mash-up is looked up by its parts instead.
const COMBINATIONS: Partial<Record<PackType, readonly PackType[]>> = {
  [PackType.WORLD_SKIN]: [PackType.WORLD, PackType.SKIN],
  [PackType.DYNAMIC_WORLD_SKIN]: [PackType.DYNAMIC_WORLD, PackType.SKIN],
  [PackType.TEXTURE_SKIN]: [PackType.TEXTURE_PACK, PackType.SKIN],
  [PackType.WORLD_TEXTURE]: [PackType.WORLD, PackType.TEXTURE_PACK],
  [PackType.DYNAMIC_WORLD_TEXTURE]: [PackType.DYNAMIC_WORLD, PackType.TEXTURE_PACK],
};

// Tiles that may be clicked beyond the type's own tile and the tiles of its combination.
const CHOOSABLE: Record<PackType, readonly PackType[]> = {
  [PackType.SKIN]: [PackType.WORLD, PackType.DYNAMIC_WORLD, PackType.TEXTURE_PACK, PackType.MASHUP],
  [PackType.WORLD]: [PackType.SKIN, PackType.TEXTURE_PACK, PackType.MASHUP],
  [PackType.DYNAMIC_WORLD]: [PackType.SKIN, PackType.TEXTURE_PACK, PackType.MASHUP],
  [PackType.TEXTURE_PACK]: [PackType.SKIN, PackType.WORLD, PackType.DYNAMIC_WORLD, PackType.MASHUP],
  [PackType.WORLD_SKIN]: [PackType.TEXTURE_PACK, PackType.MASHUP],
  [PackType.DYNAMIC_WORLD_SKIN]: [PackType.TEXTURE_PACK, PackType.MASHUP],
  [PackType.TEXTURE_SKIN]: [PackType.WORLD, PackType.DYNAMIC_WORLD, PackType.MASHUP],
  [PackType.WORLD_TEXTURE]: [PackType.SKIN, PackType.WORLD, PackType.TEXTURE_PACK, PackType.MASHUP],
  [PackType.DYNAMIC_WORLD_TEXTURE]: [
    PackType.SKIN,
    PackType.DYNAMIC_WORLD,
    PackType.TEXTURE_PACK,
    PackType.MASHUP,
  ],
  [PackType.MASHUP]: [
    PackType.SKIN,
    PackType.WORLD,
    PackType.DYNAMIC_WORLD,
    PackType.TEXTURE_PACK,
    PackType.MASHUP,
  ],
  [PackType.ADD_ON]: [PackType.ADD_ON],
  [PackType.NONE]: [],
};

/** The parts of the open project that decide the tiles. */
export type TileProject = Pick<
  Project,
  "packType" | "worldPack" | "dynamicWorldPack" | "skinPack" | "texturePack"
>;

// Only null marks a missing part; an absent field counts as present.
const has = (part: unknown) => part !== null;

function mashupHolds(project: TileProject, tile: PackType): boolean {
  switch (tile) {
    case PackType.WORLD:
      return has(project.worldPack);
    case PackType.DYNAMIC_WORLD:
      return has(project.dynamicWorldPack);
    case PackType.TEXTURE_PACK:
      return has(project.texturePack);
    case PackType.SKIN:
      return has(project.skinPack);
    default:
      return false;
  }
}

export interface TileState {
  /** The tile is one of the parts of the open combined type. */
  partOfCombination: boolean;
  active: boolean;
  /** The tile can be clicked; otherwise it is drawn disabled. */
  choosable: boolean;
}

/** How the tile of pack type `tile` looks and behaves with the open project. */
export function getTileState(tile: PackType, project: TileProject | null): TileState {
  if (!project) return { partOfCombination: false, active: false, choosable: true };
  const type = project.packType;
  const partOfCombination =
    type === PackType.MASHUP ? mashupHolds(project, tile) : (COMBINATIONS[type]?.includes(tile) ?? false);
  const active = type === tile || partOfCombination;
  let choosable = active || (CHOOSABLE[type]?.includes(tile) ?? false);
  if (type === PackType.MASHUP && !active) {
    // A mash-up holds either a world or a dynamic world, never both.
    if (tile === PackType.WORLD && has(project.dynamicWorldPack)) choosable = false;
    if (tile === PackType.DYNAMIC_WORLD && has(project.worldPack)) choosable = false;
  }
  return { partOfCombination, active, choosable };
}
