import { CreationType, PackType } from "./enums";
import {
  createDefaultAddonPack,
  createDefaultDynamicWorldPack,
  createDefaultSkinPack,
  createDefaultTexturePack,
  createDefaultWorldPack,
  createEmptyArts,
  createEmptyPaths,
} from "./defaults";
import { derivePackType } from "./packType";
import type { AddonPack, Art, PackPart, Project, SkinPack, WorldPack } from "./types";

/** The parts a pack type is toggled by. */
export type PartKey = "skinPack" | "worldPack" | "dynamicWorldPack" | "texturePack";

export const PART_OF_TYPE: Readonly<Partial<Record<PackType, PartKey>>> = {
  [PackType.SKIN]: "skinPack",
  [PackType.WORLD]: "worldPack",
  [PackType.DYNAMIC_WORLD]: "dynamicWorldPack",
  [PackType.TEXTURE_PACK]: "texturePack",
};

/** The single pack type of each part (used for its art and staging folder). */
export const TYPE_OF_PART: Readonly<Record<PartKey, PackType>> = {
  skinPack: PackType.SKIN,
  worldPack: PackType.WORLD,
  dynamicWorldPack: PackType.DYNAMIC_WORLD,
  texturePack: PackType.TEXTURE_PACK,
};

/** The parts a new project of each type starts with. */
const PARTS_OF_NEW: Readonly<Record<PackType, readonly (PartKey | "addonPack")[]>> = {
  [PackType.SKIN]: ["skinPack"],
  [PackType.WORLD]: ["worldPack"],
  [PackType.DYNAMIC_WORLD]: ["dynamicWorldPack"],
  [PackType.TEXTURE_PACK]: ["texturePack"],
  [PackType.ADD_ON]: ["addonPack"],
  [PackType.WORLD_SKIN]: ["skinPack", "worldPack"],
  [PackType.DYNAMIC_WORLD_SKIN]: ["skinPack", "dynamicWorldPack"],
  [PackType.TEXTURE_SKIN]: ["skinPack", "texturePack"],
  [PackType.WORLD_TEXTURE]: ["worldPack", "texturePack"],
  [PackType.DYNAMIC_WORLD_TEXTURE]: ["dynamicWorldPack", "texturePack"],
  [PackType.MASHUP]: ["texturePack", "skinPack", "worldPack"],
  [PackType.NONE]: [],
};

interface Parts {
  skinPack: SkinPack | null;
  worldPack: WorldPack | null;
  dynamicWorldPack: WorldPack | null;
  texturePack: PackPart | null;
}

function freshPart(key: PartKey): SkinPack | WorldPack | PackPart {
  switch (key) {
    case "skinPack":
      return createDefaultSkinPack();
    case "worldPack":
      return createDefaultWorldPack();
    case "dynamicWorldPack":
      return createDefaultDynamicWorldPack();
    case "texturePack":
      return createDefaultTexturePack();
  }
}

/** What choosing a pack type does to the open project. */
export type CompositionPlan =
  | { kind: "create"; type: PackType }
  | { kind: "discard" }
  | { kind: "add"; parts: PartKey[] }
  | { kind: "remove"; part: PartKey }
  | { kind: "refuse"; reason: string };

const present = (part: unknown): boolean => part !== null;

/** Decides what choosing `type` does; pure, so the whole table can be tested. */
export function planComposition(project: Project | null, type: PackType | null): CompositionPlan {
  if (type === null || type === PackType.NONE) return { kind: "discard" };
  if (!project) return { kind: "create", type };

  const isAddon = project.packType === PackType.ADD_ON;
  if (type === PackType.ADD_ON) {
    return isAddon
      ? { kind: "discard" }
      : { kind: "refuse", reason: "an add-on is never combined with other parts" };
  }
  if (isAddon) return { kind: "refuse", reason: "an add-on is never combined with other parts" };

  if (type === PackType.MASHUP) {
    if (project.packType === PackType.MASHUP) return { kind: "discard" };
    const parts: PartKey[] = [];
    if (!present(project.skinPack)) parts.push("skinPack");
    if (!present(project.texturePack)) parts.push("texturePack");
    if (!present(project.worldPack) && !present(project.dynamicWorldPack)) parts.push("worldPack");
    return { kind: "add", parts };
  }

  const part = PART_OF_TYPE[type];
  if (!part) return { kind: "refuse", reason: `"${type}" is not chosen on an open project` };
  if (present(project[part])) return { kind: "remove", part };
  const rival = part === "worldPack" ? "dynamicWorldPack" : part === "dynamicWorldPack" ? "worldPack" : null;
  if (rival && present(project[rival])) {
    return { kind: "refuse", reason: "a world and a dynamic world are never combined" };
  }
  return { kind: "add", parts: [part] };
}

/** A fresh default of every part the type is made of. */
export function newProjectParts(type: PackType): Parts & { addonPack: AddonPack | null } {
  const wanted = PARTS_OF_NEW[type];
  return {
    addonPack: wanted.includes("addonPack") ? createDefaultAddonPack() : null,
    skinPack: wanted.includes("skinPack") ? createDefaultSkinPack() : null,
    worldPack: wanted.includes("worldPack") ? createDefaultWorldPack() : null,
    dynamicWorldPack: wanted.includes("dynamicWorldPack") ? createDefaultDynamicWorldPack() : null,
    texturePack: wanted.includes("texturePack") ? createDefaultTexturePack() : null,
  };
}

/** The project's own copy of the settings' partner art, so nothing done to one changes the other. */
export function copyArt(art: Art | null | undefined, makeUrl?: (file: File) => string): Art | null {
  if (!art) return null;
  const file = art.file ? new File([art.file], art.file.name, { type: art.file.type }) : null;
  const url_blob_path = file && makeUrl ? makeUrl(file) : art.url_blob_path;
  return { ...art, file, url_blob_path };
}

export interface NewProjectInput {
  type: PackType;
  uuid: string;
  now: number;
  partnerArt: Art | null;
}

export function buildNewProject({ type, uuid, now, partnerArt }: NewProjectInput): Project {
  const parts = newProjectParts(type);
  const arts = createEmptyArts();
  arts.partnerArt = partnerArt;
  const derived = derivePackType(parts.skinPack, parts.worldPack, parts.texturePack, parts.dynamicWorldPack);
  return {
    uuid,
    packType: type === PackType.ADD_ON ? PackType.ADD_ON : derived,
    addonPack: parts.addonPack,
    dateCreated: now,
    dateUpdated: now,
    worldPack: parts.worldPack,
    dynamicWorldPack: parts.dynamicWorldPack,
    skinPack: parts.skinPack,
    texturePack: parts.texturePack,
    arts,
    paths: createEmptyPaths(),
    packAnalysis: null,
    initialAnalyzeResult: null,
    creationType: CreationType.NEW,
  };
}

/** The project with parts added or one removed, and its type derived again. */
export function applyPartChange(
  project: Project,
  plan: Extract<CompositionPlan, { kind: "add" } | { kind: "remove" }>,
): Project {
  const parts: Parts = {
    skinPack: project.skinPack,
    worldPack: project.worldPack,
    dynamicWorldPack: project.dynamicWorldPack,
    texturePack: project.texturePack,
  };
  if (plan.kind === "remove") {
    parts[plan.part] = null;
  } else {
    for (const key of plan.parts) (parts as Record<PartKey, unknown>)[key] = freshPart(key);
  }
  const packType = derivePackType(parts.skinPack, parts.worldPack, parts.texturePack, parts.dynamicWorldPack);
  return { ...project, ...parts, packType };
}

/** Whether removing the part leaves the project without any part. */
export function isLastPart(project: Project, part: PartKey): boolean {
  const others: (keyof Project)[] = ["skinPack", "worldPack", "dynamicWorldPack", "texturePack", "addonPack"];
  return others.filter((key) => key !== part).every((key) => !present(project[key]));
}
