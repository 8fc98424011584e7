// The Marketplace rules a package must meet before it is written. Every check
// is pure and answers the first rule that fails. Records may come from an
// older or hand-edited `project.json`, so a missing list, text, version or
// module counts as empty instead of throwing.
import { ImportType, PackType } from "@/model/enums";
import { getDefaultLangIndex } from "@/model/naming";
import { versionTriple } from "@/model/versions";
import type {
  AddonPack,
  Art,
  CheckResult,
  Manifest,
  PackPart,
  PackText,
  SkinPack,
  WorldPack,
} from "@/model/types";

/** Text keys that name a part and fill the {{type}} placeholder of its failures. */
export const CheckPartType = {
  WORLD: "common.worldPack",
  RESOURCE_PACK: "common.rp",
  BEHAVIOR_PACK: "common.bp",
  TEXTURE_PACK: "home.texturePack",
} as const;
export type CheckPartType = (typeof CheckPartType)[keyof typeof CheckPartType];

export const MIN_MARKETING_ARTS = 5;
export const MIN_STORE_ARTS = 5;
export const MIN_SKINS = 6;
export const MAX_SKINS = 70;
export const MAX_FREE_SKINS = 2;

// A fresh record each time, so no caller can change the one another receives.
const pass = (): CheckResult => ({ success: true });

const fail = (message: string, type?: CheckPartType): CheckResult =>
  type === undefined ? { success: false, message } : { success: false, message, type };

/**
 * Only the empty text is empty: white space alone is a name. A value that is
 * not a text at all would be written out as garbage, so it counts as empty too.
 */
const isEmptyText = (value: unknown): boolean => typeof value !== "string" || value === "";

/**
 * A version the manifest cannot carry: none, an empty one, or anything but
 * three integers ("1.2.", "1.21", NaN pieces).
 */
const isUnusableVersion = (version: unknown): boolean => versionTriple(version) === undefined;

/** A part the creator has not loaded or imported yet: its fields stay closed until then. */
const notLoaded = (part: PackPart): boolean => part.importType === ImportType.UNKNOWN;

type Texts = readonly (PackText | null | undefined)[];

function textsOf(part: { texts?: unknown } | null | undefined): Texts | undefined {
  return Array.isArray(part?.texts) ? (part.texts as Texts) : undefined;
}

const headerVersion = (manifest: Manifest | null | undefined): unknown => manifest?.header?.version;

/** The art slots the pack type needs filled. */
export function checkArtFiles(
  packType: PackType,
  keyArt: Art | null | undefined,
  partnerArt: Art | null | undefined,
  marketingArts: readonly Art[] | null | undefined,
  storeArts: readonly Art[] | null | undefined,
  panorama: Art | null | undefined,
  packIcon: Art | null | undefined,
): CheckResult {
  if (packType === PackType.NONE) return fail("Pack type is NONE");
  if (keyArt == null) return fail("pack.errors.keyArtFileNotFound");
  if (partnerArt == null) return fail("pack.errors.partnerArtFileNotFound");
  // Only the plain skin pack goes without screenshots, panorama and icon.
  if (packType === PackType.SKIN) return pass();
  if ((marketingArts?.length ?? 0) < MIN_MARKETING_ARTS) return fail("pack.errors.marketingArtsNotEnough");
  if ((storeArts?.length ?? 0) < MIN_STORE_ARTS) return fail("pack.errors.storeArtsNotEnough");
  if (packType !== PackType.TEXTURE_PACK && panorama == null) return fail("pack.errors.panoramaNotFound");
  const iconless = packType === PackType.WORLD || packType === PackType.WORLD_SKIN;
  if (!iconless && packIcon == null) return fail("pack.errors.packIconNotFound");
  return pass();
}

/** The skin pack's name, version and skins; the minimum count holds for a plain skin pack only. */
export function checkSkinFilesAndForms(
  skinPack: SkinPack | null | undefined,
  packType: PackType,
): CheckResult {
  if (skinPack == null) return fail("pack.errors.skinPackUndefined");
  const skins = Array.isArray(skinPack.skinList) ? skinPack.skinList : [];
  if (packType === PackType.SKIN && skins.length < MIN_SKINS)
    return fail("pack.errors.skinPackNeedsMoreSkins");
  // The name comes from the first text, whichever language it is.
  const texts = textsOf(skinPack);
  if (!texts || texts.length === 0 || isEmptyText(texts[0]?.packName)) {
    return fail("pack.errors.skinPackNeedsName");
  }
  if (isUnusableVersion(headerVersion(skinPack.manifest))) return fail("pack.errors.skinPackNeedsVersion");
  if (skins.length > MAX_SKINS) return fail("pack.errors.skinPackTooManySkins");
  if (skins.some((skin) => isEmptyText(skin?.name))) return fail("pack.errors.skinPackSkinNeedsName");
  const free = skins.filter((skin) => skin?.price === "free").length;
  if (free > MAX_FREE_SKINS) return fail("pack.errors.exceededMaxFreeSkins");
  return pass();
}

/** A packed part must still have its archive; a folder import or a part made here needs none. */
const lacksFile = (part: PackPart): boolean => part.file == null && part.importType === ImportType.FILE;

/** Texts and file of a world or one of its packs, judged by the default (English) text. */
function checkWorldPart(part: PackPart, type: CheckPartType): CheckResult {
  if (notLoaded(part)) return fail("pack.errors.partNotLoaded", type);
  const texts = textsOf(part);
  if (!texts) return fail("pack.errors.needsATextFile", type);
  if (texts.length === 0) return fail("pack.errors.mapPackNeedsName", type);
  const text = texts[getDefaultLangIndex(texts)];
  if (text == null || isEmptyText(text.packName)) return fail("pack.errors.mapPackNeedsName", type);
  if (isEmptyText(text.packDescription)) return fail("pack.errors.mapPackNeedsDescription", type);
  if (lacksFile(part)) return fail("pack.errors.mapPackNeedsFile", type);
  return checkVersions(part, type);
}

/**
 * The versions the writers put into the part's manifest as three integers:
 * its own, and the game version it names (a world's `base_game_version`, a
 * pack's `min_engine_version`) when it has one.
 */
function checkVersions(part: PackPart, type: CheckPartType): CheckResult {
  const header = part.manifest?.header;
  if (isUnusableVersion(header?.version)) return fail("pack.errors.partNeedsValidVersion", type);
  const engine = type === CheckPartType.WORLD ? header?.base_game_version : header?.min_engine_version;
  if (engine !== undefined && isUnusableVersion(engine))
    return fail("pack.errors.partNeedsValidEngineVersion", type);
  return pass();
}

/** A world group (`worldPack` or `dynamicWorldPack`): the world, then its resource and behaviour packs. */
export function checkMapFilesAndForms(worldPack: WorldPack | null | undefined): CheckResult {
  if (worldPack?.world == null) return fail("pack.errors.mapPackUndefined");
  const world = checkWorldPart(worldPack.world, CheckPartType.WORLD);
  if (!world.success) return world;
  if (worldPack.resourcePack != null) {
    const resources = checkWorldPart(worldPack.resourcePack, CheckPartType.RESOURCE_PACK);
    if (!resources.success) return resources;
  }
  if (worldPack.behaviorPack != null) {
    const behavior = checkWorldPart(worldPack.behaviorPack, CheckPartType.BEHAVIOR_PACK);
    if (!behavior.success) return behavior;
  }
  return pass();
}

/** The texture pack's name, version and modules. */
export function checkTextureFilesAndForms(texturePack: PackPart | null | undefined): CheckResult {
  if (texturePack == null) return fail("pack.errors.resourcePackUndefined");
  if (notLoaded(texturePack)) return fail("pack.errors.partNotLoaded", CheckPartType.TEXTURE_PACK);
  const texts = textsOf(texturePack);
  if (!texts || texts.length === 0 || isEmptyText(texts[0]?.packName)) {
    return fail("pack.errors.resourcePackNeedsName");
  }
  if (isUnusableVersion(headerVersion(texturePack.manifest)))
    return fail("pack.errors.resourcePackNeedsVersion");
  const modules: unknown = texturePack.manifest?.modules;
  if (!Array.isArray(modules) || modules.length === 0) return fail("pack.errors.resourcePackNeedsModules");
  if (modules.some((module: { type?: unknown } | null | undefined) => isEmptyText(module?.type))) {
    return fail("pack.errors.resourcePackModuleNeedsType");
  }
  return pass();
}

/** An add-on pack judged by its first text; a pack without a texts list is left alone. */
function checkAddonPart(part: PackPart | null | undefined, type: CheckPartType): CheckResult {
  const texts = textsOf(part);
  if (part == null || !texts) return pass();
  if (notLoaded(part)) return fail("pack.errors.partNotLoaded", type);
  const first = texts[0];
  if (first == null || isEmptyText(first.packName)) return fail("pack.errors.mapPackNeedsName", type);
  if (isEmptyText(first.packDescription)) return fail("pack.errors.mapPackNeedsDescription", type);
  if (lacksFile(part)) return fail("pack.errors.mapPackNeedsFile", type);
  return checkVersions(part, type);
}

/** The add-on's resource pack, then its behaviour pack. */
export function checkAddonPack(addonPack: AddonPack | null | undefined): CheckResult {
  if (addonPack == null) return fail("pack.errors.addonPackUndefined");
  const resources = checkAddonPart(addonPack.resourcePack, CheckPartType.RESOURCE_PACK);
  if (!resources.success) return resources;
  return checkAddonPart(addonPack.behaviorPack, CheckPartType.BEHAVIOR_PACK);
}
