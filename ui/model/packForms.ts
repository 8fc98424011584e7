import { ImportType, PackType, type PackCardKind } from "./enums";
import { createDefaultWorldPack } from "./defaults";
import type { AddonPack, Manifest, PackPart, Project, WorldPack } from "./types";

/**
 * Whether a pack part holds real content: imported from a folder, or imported
 * from a file that is still held.
 */
export function isPackLoaded(part: PackPart | null | undefined): boolean {
  if (!part) return false;
  if (part.importType === ImportType.FOLDER) return true;
  return part.importType !== ImportType.UNKNOWN && part.file !== null && part.file !== undefined;
}

/** [1, m, 0] with m below 17: an engine version older than any the game still accepts. */
function isOutdated(version: unknown): boolean {
  return (
    Array.isArray(version) &&
    version.length === 3 &&
    version[0] === 1 &&
    Number.isInteger(version[1]) &&
    (version[1] as number) >= 0 &&
    (version[1] as number) < 17 &&
    version[2] === 0
  );
}

function withHeaderVersion(
  part: PackPart,
  key: "base_game_version" | "min_engine_version",
  newest: number[],
): PackPart {
  if (!isOutdated(part.manifest?.header?.[key])) return part;
  const manifest: Manifest = { ...part.manifest, header: { ...part.manifest.header, [key]: [...newest] } };
  return { ...part, manifest };
}

/** The world a world part gets when it has none: an empty template on the newest game version. */
export function defaultWorldRecord(newest: number[]): PackPart {
  const { world } = createDefaultWorldPack();
  return {
    ...world,
    manifest: { ...world.manifest, header: { ...world.manifest.header, base_game_version: [...newest] } },
  };
}

/**
 * The fields to lay over the project's world part (the world pack, else the
 * dynamic world pack): outdated engine versions raised to the newest game
 * version, or a default world when the part has none. Nothing without a
 * newest version. The project itself is left unchanged.
 */
export function applyDefaultValues(project: Project, newest: number[] | undefined): Partial<WorldPack> {
  if (!newest) return {};
  const part = project.worldPack ?? project.dynamicWorldPack;
  if (!part?.world) return { world: defaultWorldRecord(newest) };
  const fields: Partial<WorldPack> = {
    ...part,
    world: withHeaderVersion(part.world, "base_game_version", newest),
  };
  if (part.resourcePack)
    fields.resourcePack = withHeaderVersion(part.resourcePack, "min_engine_version", newest);
  if (part.behaviorPack)
    fields.behaviorPack = withHeaderVersion(part.behaviorPack, "min_engine_version", newest);
  return fields;
}

/** The container each card kind edits. */
export const CONTAINER_OF = {
  WORLD: "worldPack",
  DYNAMIC_WORLD: "dynamicWorldPack",
  ADDON: "addonPack",
} as const satisfies Record<PackCardKind, keyof Project>;

export type PackSlot = "world" | "behaviorPack" | "resourcePack";

/** A behaviour or resource pack, the two slots every container has. */
export type PackKindSlot = "behaviorPack" | "resourcePack";

/** A world container's card kind: the world's or the dynamic world's. */
export type WorldKind = Exclude<PackCardKind, "ADDON">;

/**
 * The world part a project packages as its world template: the world, else
 * the dynamic world (a mash-up's world part may be either); null without
 * either. Its writer, the package's "db" exclusion and the packs' container
 * all follow from it.
 */
export function worldPartOf(project: Project): WorldKind | null {
  if (project.worldPack) return "WORLD";
  if (project.dynamicWorldPack) return "DYNAMIC_WORLD";
  return null;
}

/**
 * The card kind the world page edits: the project's world, or a mash-up's
 * dynamic world when it holds no world (a mash-up's wizard has the world page
 * and no dynamic-world page); null when the page has nothing to show.
 */
export function worldPageKind(project: Project | null | undefined): WorldKind | null {
  if (!project) return null;
  const kind = worldPartOf(project);
  if (kind === "DYNAMIC_WORLD" && project.packType !== PackType.MASHUP) return null;
  return kind;
}

/**
 * The container that holds the project's behaviour and resource packs, by its
 * composition: an add-on's own; else its world part's; null when the project
 * has no place for them (a skin or texture pack). Where an imported pack is
 * recorded, staged and removed again all follow from it.
 */
export function packsContainer(project: Project): PackCardKind | null {
  if (project.packType === PackType.ADD_ON) return "ADDON";
  return worldPartOf(project);
}

const KIND_FOLDERS: Record<PackKindSlot, string> = {
  behaviorPack: "behavior_packs",
  resourcePack: "resource_packs",
};

/**
 * The staging folder, relative to `out/`, of a container's packs of one kind:
 * an add-on's lie in "Content/", a world's inside its template.
 */
export function packKindFolder(container: PackCardKind, slot: PackKindSlot): string {
  return container === "ADDON"
    ? `Content/${KIND_FOLDERS[slot]}`
    : `Content/world_template/${KIND_FOLDERS[slot]}`;
}

/**
 * Where a world keeps one of its packs, relative to its template folder:
 * the kind folder and the pack's folder name, as the writers place it (the
 * kind folder itself for a pack without a name). A name recorded with a
 * trailing "/", or as the path it sat at in the source, counts by its last part.
 */
export function templatePackFolder(slot: PackKindSlot, folderName: string | undefined): string {
  const name = (folderName ?? "")
    .split("/")
    .filter((part) => part !== "")
    .pop();
  return name ? `${KIND_FOLDERS[slot]}/${name}` : KIND_FOLDERS[slot];
}

/** The part of the kind's container in that slot, when there is one. */
export function packOf(project: Project | null, kind: PackCardKind, slot: PackSlot): PackPart | undefined {
  const container = project?.[CONTAINER_OF[kind]] as (Partial<WorldPack> & Partial<AddonPack>) | null;
  return container?.[slot] ?? undefined;
}

/** The project with one part of a container replaced; unchanged when the part is missing. */
export function withPack(
  project: Project,
  kind: PackCardKind,
  slot: PackSlot,
  change: (part: PackPart) => PackPart,
): Project {
  const key = CONTAINER_OF[kind];
  const container = project[key];
  const part = packOf(project, kind, slot);
  if (!container || !part) return project;
  return { ...project, [key]: { ...container, [slot]: change(part) } };
}

/** The part with header fields laid over its manifest's header. */
export function withHeader(part: PackPart, fields: Record<string, unknown>): PackPart {
  return { ...part, manifest: { ...part.manifest, header: { ...part.manifest.header, ...fields } } };
}
