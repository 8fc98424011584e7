import { PackType } from "./enums";
import type { PackAnalysis, PackPart, Project, SkinPack, WorldPack } from "./types";

/** The four parts the type is derived from; add-ons are never derived. */
export interface ProjectPacks {
  skinPack: SkinPack | null;
  worldPack: WorldPack | null;
  texturePack: PackPart | null;
  dynamicWorldPack: WorldPack | null;
}

export interface ProjectPackProps extends ProjectPacks {
  packType: PackType;
}

// Only null means missing: a part field that is absent counts as present.
const present = (part: unknown): boolean => part !== null;

/** Derives the pack type from the parts present. */
export function derivePackType(
  skinPack: SkinPack | null | undefined,
  worldPack: WorldPack | null | undefined,
  texturePack: PackPart | null | undefined,
  dynamicWorldPack: WorldPack | null | undefined,
): PackType {
  const skin = present(skinPack);
  const world = present(worldPack);
  const texture = present(texturePack);
  const dynamic = present(dynamicWorldPack);
  if (!skin && !world && !texture && !dynamic) return PackType.NONE;
  if (skin && texture && (world || dynamic)) return PackType.MASHUP;
  if (world && dynamic) return PackType.NONE;
  if (skin && texture) return PackType.TEXTURE_SKIN;
  if (world && texture) return PackType.WORLD_TEXTURE;
  if (dynamic && texture) return PackType.DYNAMIC_WORLD_TEXTURE;
  if (skin && dynamic) return PackType.DYNAMIC_WORLD_SKIN;
  if (skin && world) return PackType.WORLD_SKIN;
  if (skin) return PackType.SKIN;
  if (world) return PackType.WORLD;
  if (texture) return PackType.TEXTURE_PACK;
  return PackType.DYNAMIC_WORLD;
}

/** The four parts with the type they make up. */
export function getProjectPropsByPacks(
  skinPack: SkinPack | null,
  worldPack: WorldPack | null,
  texturePack: PackPart | null,
  dynamicWorldPack: WorldPack | null,
): ProjectPackProps {
  return {
    skinPack,
    worldPack,
    texturePack,
    dynamicWorldPack,
    packType: derivePackType(skinPack, worldPack, texturePack, dynamicWorldPack),
  };
}

/** The pack type an import analysis stands for; it never yields the world-and-texture types. */
export function getPackTypeFromAnalysis(analysis: PackAnalysis | null | undefined): PackType {
  if (!analysis) return PackType.NONE;
  const { isAddonPack, isSkinPack, isTexturePack, isWorldPack, isDynamicWorldPack } = analysis;
  if (isAddonPack) return PackType.ADD_ON;
  if (isSkinPack && isTexturePack && isWorldPack) return PackType.MASHUP;
  if (isSkinPack && isTexturePack) return PackType.TEXTURE_SKIN;
  if (isDynamicWorldPack && isSkinPack) return PackType.DYNAMIC_WORLD_SKIN;
  if (isDynamicWorldPack) return PackType.DYNAMIC_WORLD;
  if (isSkinPack && isWorldPack) return PackType.WORLD_SKIN;
  if (isSkinPack) return PackType.SKIN;
  if (isTexturePack) return PackType.TEXTURE_PACK;
  if (isWorldPack) return PackType.WORLD;
  return PackType.NONE;
}

const DYNAMIC_TYPES: readonly PackType[] = [
  PackType.DYNAMIC_WORLD,
  PackType.DYNAMIC_WORLD_SKIN,
  PackType.DYNAMIC_WORLD_TEXTURE,
];

export function isDynamicPack(type: PackType | null | undefined): boolean {
  return type !== null && type !== undefined && DYNAMIC_TYPES.includes(type);
}

/** Whether the project holds any of the five parts. */
export function hasAnyPart(project: Project): boolean {
  return (
    present(project.skinPack) ||
    present(project.worldPack) ||
    present(project.dynamicWorldPack) ||
    present(project.texturePack) ||
    present(project.addonPack)
  );
}
