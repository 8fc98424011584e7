// The pack type and parts of an import merged into the open project.
import { LogManager } from "@/lib/log/LogManager";
import { CreationType, PackType } from "@/model/enums";
import { getPackTypeFromAnalysis } from "@/model/packType";
import type { SingleArtSlot } from "@/model/artRules";
import { packsContainer } from "@/model/packForms";
import type { AddonPack, PackPart, Project, WorldPack } from "@/model/types";
import { fixProjectTexts } from "./fixProjectTexts";
import { mergeArts } from "./mergeArts";
import type { ImportModalType } from "../types";
import { intoWorldTemplate } from "./worldTemplatePath";

/** The project of an import, and what the merge leaves for its caller to do. */
export interface Migration {
  project: Project;
  /** The open project's art slots the import replaces: their art and files are to be deleted. */
  replacedArts: SingleArtSlot[];
  /** The type whose wizard steps the merged project shows; null when nothing was merged. */
  stepsFor: PackType | null;
  /**
   * Why the import must not be merged at all, as the dictionary key of what
   * the user is told; null when it may. A refused import leaves the open
   * project as it was: nothing is to be installed, deleted, saved or copied.
   */
  refused: MergeRefusal | null;
}

/** The compositions a merge never makes, each with the text that says why. */
export const MERGE_REFUSALS = {
  addonWithWorld: "pack.errors.import.refused.addonWithWorld",
  worldBesideDynamicWorld: "pack.errors.import.refused.worldBesideDynamicWorld",
  dynamicWorldBesideWorld: "pack.errors.import.refused.dynamicWorldBesideWorld",
  noPlaceForPacks: "pack.errors.import.refused.noPlaceForPacks",
} as const;

export type MergeRefusal = (typeof MERGE_REFUSALS)[keyof typeof MERGE_REFUSALS];

type PartKey = "worldPack" | "dynamicWorldPack" | "texturePack" | "skinPack";

interface MergeRule {
  /** The merged type by the open project's type; a type not listed is kept. */
  types: Partial<Record<PackType, PackType>>;
  parts: readonly PartKey[];
}

const {
  SKIN,
  WORLD,
  DYNAMIC_WORLD,
  TEXTURE_PACK,
  WORLD_SKIN,
  DYNAMIC_WORLD_SKIN,
  TEXTURE_SKIN,
  WORLD_TEXTURE,
  DYNAMIC_WORLD_TEXTURE,
  MASHUP,
} = PackType;

/** Every open type of the list merges into `to`. */
const into = (to: PackType, ...from: PackType[]) => Object.fromEntries(from.map((type) => [type, to]));

const RULES: Partial<Record<PackType, MergeRule>> = {
  [MASHUP]: {
    types: into(MASHUP, ...Object.values(PackType)),
    parts: ["worldPack", "dynamicWorldPack", "texturePack", "skinPack"],
  },
  [TEXTURE_SKIN]: {
    types: {
      ...into(TEXTURE_SKIN, TEXTURE_PACK, SKIN, TEXTURE_SKIN),
      ...into(MASHUP, MASHUP, WORLD, WORLD_SKIN),
    },
    parts: ["texturePack", "skinPack"],
  },
  [WORLD_SKIN]: {
    types: {
      ...into(WORLD_SKIN, WORLD, SKIN, WORLD_SKIN),
      ...into(MASHUP, TEXTURE_PACK, TEXTURE_SKIN, MASHUP),
    },
    parts: ["worldPack", "skinPack"],
  },
  [WORLD]: {
    types: {
      ...into(MASHUP, MASHUP, TEXTURE_SKIN),
      ...into(WORLD, WORLD),
      ...into(WORLD_SKIN, SKIN, WORLD_SKIN),
      ...into(WORLD_TEXTURE, TEXTURE_PACK),
    },
    parts: ["worldPack"],
  },
  [DYNAMIC_WORLD_SKIN]: {
    types: {
      ...into(DYNAMIC_WORLD_SKIN, DYNAMIC_WORLD, SKIN, DYNAMIC_WORLD_SKIN),
      ...into(MASHUP, TEXTURE_PACK, TEXTURE_SKIN, MASHUP),
    },
    parts: ["dynamicWorldPack", "skinPack"],
  },
  [DYNAMIC_WORLD]: {
    types: {
      ...into(MASHUP, MASHUP, TEXTURE_SKIN),
      // A dynamic world beside a texture pack alone has no skin pack: no mash-up.
      ...into(DYNAMIC_WORLD_TEXTURE, TEXTURE_PACK, DYNAMIC_WORLD_TEXTURE),
      ...into(DYNAMIC_WORLD, DYNAMIC_WORLD),
      ...into(DYNAMIC_WORLD_SKIN, SKIN, DYNAMIC_WORLD_SKIN),
    },
    parts: ["dynamicWorldPack"],
  },
  [SKIN]: {
    types: {
      ...into(MASHUP, MASHUP),
      ...into(SKIN, SKIN),
      ...into(WORLD_SKIN, WORLD, WORLD_SKIN),
      ...into(DYNAMIC_WORLD_SKIN, DYNAMIC_WORLD, DYNAMIC_WORLD_SKIN),
      ...into(TEXTURE_SKIN, TEXTURE_PACK, TEXTURE_SKIN),
    },
    parts: ["skinPack"],
  },
};

/** A texture pack brought in through the general dialog. */
const TEXTURE_RULE: MergeRule = {
  types: {
    ...into(WORLD_TEXTURE, WORLD, WORLD_TEXTURE),
    ...into(DYNAMIC_WORLD_TEXTURE, DYNAMIC_WORLD, DYNAMIC_WORLD_TEXTURE),
    ...into(TEXTURE_SKIN, SKIN, TEXTURE_SKIN),
    ...into(MASHUP, MASHUP, WORLD_SKIN, DYNAMIC_WORLD_SKIN),
  },
  parts: ["texturePack"],
};

const WORLD_PARTS = ["world", "behaviorPack", "resourcePack"] as const;

function applyRule(rule: MergeRule, imported: Project, merged: Project, open: Project): void {
  merged.packType = rule.types[open.packType] ?? merged.packType;
  for (const key of rule.parts) {
    // An empty part of the import never wipes out the open project's part.
    if (imported[key] != null) (merged as unknown as Record<PartKey, unknown>)[key] = imported[key];
  }
}

/**
 * An imported world (or dynamic world) that takes the place of the open one
 * keeps the open one's pieces it lacks: a pack loaded before the world stays
 * recorded with its staged files, its card and its icon, and the world's
 * pack lists name it.
 */
function fillWorldFromOpen(imported: Project, merged: Project, open: Project): void {
  for (const key of ["worldPack", "dynamicWorldPack"] as const) {
    const from = open[key];
    if (!from || !imported[key] || merged[key] !== imported[key]) continue;
    const world: Partial<WorldPack> = { ...imported[key] };
    for (const piece of WORLD_PARTS) {
      if (!world[piece] && from[piece]) world[piece] = from[piece];
    }
    merged[key] = world as WorldPack;
  }
}

/** A pack recorded where the world holds it: inside the template. */
const movedIntoWorld = (pack: PackPart): PackPart => ({
  ...pack,
  filePath: intoWorldTemplate(pack.filePath ?? ""),
});

/** The open project's world container that takes an imported pack: the world's, else the dynamic world's. */
function worldContainerKey(open: Project): "worldPack" | "dynamicWorldPack" | null {
  const container = packsContainer(open);
  if (container === "WORLD") return "worldPack";
  if (container === "DYNAMIC_WORLD") return "dynamicWorldPack";
  return null;
}

/**
 * A lone resource pack read through a world's dialog (its own or the
 * dynamic world's: both cards open the same one) becomes the resource pack of
 * the world that holds the project's packs, its folder inside the template.
 */
function mergeWorldResourcePack(imported: Project, merged: Project, open: Project): void {
  const resourcePack = imported.worldPack?.resourcePack ?? imported.dynamicWorldPack?.resourcePack;
  const key = worldContainerKey(open);
  const to = key ? merged[key] : null;
  if (!resourcePack || !key || !to) return;
  merged[key] = { ...to, resourcePack: movedIntoWorld(resourcePack) };
}

function mergeTexture(imported: Project, merged: Project, open: Project, type: ImportModalType): void {
  switch (type) {
    case "NORMAL":
      applyRule(TEXTURE_RULE, imported, merged, open);
      return;
    case "WORLD":
    case "DYNAMIC_WORLD":
      mergeWorldResourcePack(imported, merged, open);
      return;
    case "TEXTURE":
      if (merged.texturePack && imported.texturePack) merged.texturePack = imported.texturePack;
      return;
    default:
      return;
  }
}

function mergeAddon(imported: Project, merged: Project, open: Project): void {
  void LogManager.debug("|MIGRATE_PROJECTS| New Project is an Addon Pack");
  const analysis = imported.packAnalysis;
  const addon = imported.addonPack as Partial<AddonPack> | null;
  const behaviorPack = analysis?.hasBehaviorPack ? addon?.behaviorPack : undefined;
  const resourcePack = analysis?.hasResourcePack ? addon?.resourcePack : undefined;

  if (open.packType === PackType.ADD_ON) {
    merged.packType = PackType.ADD_ON;
    const result: Partial<AddonPack> = { ...open.addonPack };
    if (behaviorPack) result.behaviorPack = behaviorPack;
    if (resourcePack) result.resourcePack = resourcePack;
    merged.addonPack = result as AddonPack;
    return;
  }
  // The packs of a world, or of a dynamic world without one, go inside its template.
  const key = worldContainerKey(open);
  const container = key ? open[key] : null;
  if (!key || !container) return;
  const world = { ...container };
  if (behaviorPack) {
    world.behaviorPack = movedIntoWorld(behaviorPack);
    void LogManager.debug("|MIGRATE_PROJECTS| Migrated Behavior Pack");
  }
  if (resourcePack) world.resourcePack = movedIntoWorld(resourcePack);
  merged[key] = world;
  merged.addonPack = null;
}

/** The behaviour or resource pack an add-on import (or a lone pack read for a world) brings. */
function bringsLonePack(imported: Project): boolean {
  const type = imported.packType;
  if (type === PackType.ADD_ON)
    return !!imported.addonPack?.behaviorPack || !!imported.addonPack?.resourcePack;
  // A lone resource pack read through a world's dialog: a world record with only that pack.
  if (type !== TEXTURE_PACK) return false;
  return [imported.worldPack, imported.dynamicWorldPack].some(
    (container) => !!container?.resourcePack && !container.world,
  );
}

/**
 * Why the import may not be merged into the open project: it would make a
 * composition the program never makes (an add-on with a world, a world beside
 * a dynamic world), or bring packs the project has no place for. Null when
 * it may.
 */
function refusal(open: Project, imported: Project): MergeRefusal | null {
  const world = !!imported.worldPack?.world;
  const dynamicWorld = !!imported.dynamicWorldPack?.world;
  if (open.packType === PackType.ADD_ON) {
    return world || dynamicWorld ? MERGE_REFUSALS.addonWithWorld : null;
  }
  if (world && open.dynamicWorldPack && !open.worldPack) return MERGE_REFUSALS.worldBesideDynamicWorld;
  if (dynamicWorld && open.worldPack && !open.dynamicWorldPack) return MERGE_REFUSALS.dynamicWorldBesideWorld;
  if (bringsLonePack(imported) && packsContainer(open) === null) return MERGE_REFUSALS.noPlaceForPacks;
  return null;
}

/**
 * The project of an import: the import's own record when no project with
 * parts is open, else the open project with the imported parts, art, type and
 * paths merged in (creation type "migration"). Texts are fixed either way.
 */
export function migrateProjects(open: Project | null, imported: Project, type: ImportModalType): Migration {
  if (!open || open.packType === PackType.NONE) {
    imported.packType = getPackTypeFromAnalysis(imported.packAnalysis);
    imported.creationType = CreationType.IMPORT;
    if (imported.worldPack != null || imported.dynamicWorldPack != null) imported.addonPack = null;
    return { project: fixProjectTexts(imported), replacedArts: [], stepsFor: null, refused: null };
  }

  const merged: Project = { ...open };
  void LogManager.info("|MIGRATE_PROJECTS| Assigned new paths");
  void LogManager.info("|MIGRATE_PROJECTS| Migrating", imported.packType, merged.packType);
  merged.packAnalysis = imported.packAnalysis;
  merged.initialAnalyzeResult = imported.initialAnalyzeResult;
  imported.packType = getPackTypeFromAnalysis(imported.packAnalysis);

  const refused = refusal(open, imported);
  if (refused) {
    void LogManager.info("|MIGRATE_PROJECTS| Refused", imported.packType, open.packType, refused);
    return { project: open, replacedArts: [], stepsFor: null, refused };
  }

  const rule = RULES[imported.packType];
  if (rule) {
    applyRule(rule, imported, merged, open);
    fillWorldFromOpen(imported, merged, open);
  } else if (imported.packType === TEXTURE_PACK) {
    mergeTexture(imported, merged, open, type);
  } else if (imported.packType === PackType.ADD_ON) {
    mergeAddon(imported, merged, open);
  }

  merged.creationType = CreationType.MIGRATION;
  const { arts, replaced } = mergeArts(open, imported.arts, merged);
  merged.arts = arts;
  merged.paths = imported.paths;
  // The wizard follows the page shown into the steps of the merged type.
  return {
    project: fixProjectTexts(merged),
    replacedArts: replaced,
    stepsFor: merged.packType,
    refused: null,
  };
}
