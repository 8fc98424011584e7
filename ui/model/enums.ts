/** The kind of the open project; it follows from the pack parts present. */
export const PackType = {
  SKIN: "skin",
  WORLD: "world",
  DYNAMIC_WORLD: "dynamic_world",
  TEXTURE_PACK: "texture",
  ADD_ON: "add_on",
  WORLD_SKIN: "world_skin",
  DYNAMIC_WORLD_SKIN: "dynamic_world_skin",
  TEXTURE_SKIN: "texture_skin",
  WORLD_TEXTURE: "world_texture",
  DYNAMIC_WORLD_TEXTURE: "dynamic_world_texture",
  MASHUP: "mashup",
  NONE: "none",
} as const;
export type PackType = (typeof PackType)[keyof typeof PackType];

export const PACK_TYPES: readonly PackType[] = Object.values(PackType);

export function isPackType(value: unknown): value is PackType {
  return typeof value === "string" && (PACK_TYPES as readonly string[]).includes(value);
}

/** How a project came to be. */
export const CreationType = {
  NEW: "new",
  IMPORT: "import",
  /** An import merged into an open project that already had parts. */
  MIGRATION: "migration",
} as const;
export type CreationType = (typeof CreationType)[keyof typeof CreationType];

/** How a pack part was brought in. */
export const ImportType = {
  FILE: "FILE",
  FOLDER: "FOLDER",
  /** Made here, not imported. */
  UNKNOWN: "UNKNOWN",
} as const;
export type ImportType = (typeof ImportType)[keyof typeof ImportType];

/** Per-part state of an import. */
export const ImportStatus = {
  IMPORTING: 0,
  IMPORTED: 1,
  NOT_ALLOWED_TO_IMPORT: 2,
  ERROR_WHILE_IMPORTING: 3,
} as const;
export type ImportStatus = (typeof ImportStatus)[keyof typeof ImportStatus];

/** How the authors of the settings go into manifests. */
export const ProjectAuthorsSelectedType = {
  OVERRIDE: "OVERRIDE",
  MERGE: "MERGE",
  KEEP: "KEEP",
} as const;
export type ProjectAuthorsSelectedType =
  (typeof ProjectAuthorsSelectedType)[keyof typeof ProjectAuthorsSelectedType];

export function isProjectAuthorsSelectedType(value: unknown): value is ProjectAuthorsSelectedType {
  return typeof value === "string" && (Object.values(ProjectAuthorsSelectedType) as string[]).includes(value);
}

/** Which part's texts a text action addresses; "NONE" addresses nothing. */
export const TextType = {
  SKIN: "SKIN",
  WORLD: "WORLD",
  WORLD_BEHAVIOR_PACK: "WORLD_BEHAVIOR_PACK",
  WORLD_RESOURCE_PACK: "WORLD_RESOURCE_PACK",
  DYNAMIC_WORLD: "DYNAMIC_WORLD",
  DYNAMIC_WORLD_BEHAVIOR_PACK: "DYNAMIC_WORLD_BEHAVIOR_PACK",
  DYNAMIC_WORLD_RESOURCE_PACK: "DYNAMIC_WORLD_RESOURCE_PACK",
  ADDON_BEHAVIOR_PACK: "ADDON_BEHAVIOR_PACK",
  ADDON_RESOURCE_PACK: "ADDON_RESOURCE_PACK",
  NONE: "NONE",
} as const;
export type TextType = (typeof TextType)[keyof typeof TextType];

/** Card kinds of the pack forms. */
export type PackCardKind = "ADDON" | "DYNAMIC_WORLD" | "WORLD";

export const modalTypeMapBehavior: Readonly<Record<PackCardKind, TextType>> = Object.freeze({
  ADDON: TextType.ADDON_BEHAVIOR_PACK,
  DYNAMIC_WORLD: TextType.DYNAMIC_WORLD_BEHAVIOR_PACK,
  WORLD: TextType.WORLD_BEHAVIOR_PACK,
});

export const modalTypeMapResource: Readonly<Record<PackCardKind, TextType>> = Object.freeze({
  ADDON: TextType.ADDON_RESOURCE_PACK,
  DYNAMIC_WORLD: TextType.DYNAMIC_WORLD_RESOURCE_PACK,
  WORLD: TextType.WORLD_RESOURCE_PACK,
});
