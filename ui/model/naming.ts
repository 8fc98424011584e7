import { PackType } from "./enums";
import type { Art, PackText, Project } from "./types";

interface HasTexts {
  texts?: PackText[] | null;
}

/** The part's text named exactly "en_US.lang", else its first; an empty text when it has none. */
export function getDefaultTextLanguage(part: HasTexts | null | undefined): PackText {
  const texts = part?.texts;
  if (!texts || texts.length === 0) {
    return { packTextLanguage: "", packName: "", packDescription: "", translations: [] };
  }
  return texts.find((text) => text.packTextLanguage === "en_US.lang") ?? texts[0];
}

/** Index of the first text whose language, in any case, is "en_us.lang"; 0 when none is. */
export function getDefaultLangIndex(
  texts: readonly (PackText | null | undefined)[] | null | undefined,
): number {
  const index = texts?.findIndex((text) => text?.packTextLanguage?.toLowerCase() === "en_us.lang") ?? -1;
  return index < 0 ? 0 : index;
}

const hasTexts = (part: HasTexts | null | undefined): boolean =>
  !!part && Array.isArray(part.texts) && part.texts.length > 0;

/** The part before the first "_" of the last "/"-separated element of an art's path. */
function nameFromArt(art: Art | null | undefined): string {
  const last = (art?.path ?? "").split("/").pop() ?? "";
  return last.split("_")[0];
}

function nameFromArts(project: Project): string | undefined {
  const { keyArt, partnerArt, marketingArts, storeArts } = project.arts;
  const candidates = [
    nameFromArt(keyArt),
    nameFromArt(partnerArt),
    ...(marketingArts ?? []).map(nameFromArt),
    ...(storeArts ?? []).map(nameFromArt),
  ];
  return candidates.find((name) => name !== "");
}

function analysisResourceFolder(project: Project): string {
  return project.packAnalysis?.resourcePack?.folderName ?? "";
}

const WORLD_NAMED: readonly PackType[] = [
  PackType.WORLD,
  PackType.MASHUP,
  PackType.WORLD_SKIN,
  PackType.WORLD_TEXTURE,
];
const DYNAMIC_NAMED: readonly PackType[] = [
  PackType.DYNAMIC_WORLD,
  PackType.MASHUP,
  PackType.DYNAMIC_WORLD_SKIN,
  PackType.DYNAMIC_WORLD_TEXTURE,
];

/** The project's display name, or undefined. */
export function getProjectName(
  project: Project | null | undefined,
  type?: PackType | null,
): string | undefined {
  if (!project) return undefined;
  const { skinPack, texturePack, worldPack, dynamicWorldPack, addonPack } = project;

  if (type) {
    if (type === PackType.ADD_ON) {
      if (hasTexts(addonPack?.behaviorPack)) return getDefaultTextLanguage(addonPack?.behaviorPack).packName;
      if (hasTexts(addonPack?.resourcePack)) return getDefaultTextLanguage(addonPack?.resourcePack).packName;
      const fromArts = nameFromArts(project);
      if (fromArts !== undefined) return fromArts;
    }
    if (type === PackType.TEXTURE_PACK && texturePack) {
      return analysisResourceFolder(project) || getDefaultTextLanguage(texturePack).packName;
    }
    if (type === PackType.TEXTURE_SKIN && skinPack && texturePack) {
      return analysisResourceFolder(project) || getDefaultTextLanguage(skinPack).packName;
    }
    if (WORLD_NAMED.includes(type) && hasTexts(worldPack?.world)) {
      return getDefaultTextLanguage(worldPack?.world).packName;
    }
    if (DYNAMIC_NAMED.includes(type) && hasTexts(dynamicWorldPack?.world)) {
      return getDefaultTextLanguage(dynamicWorldPack?.world).packName;
    }
    if (project.packType === PackType.SKIN && hasTexts(skinPack)) {
      return getDefaultTextLanguage(skinPack).packName;
    }
    return undefined;
  }

  if (hasTexts(skinPack)) return getDefaultTextLanguage(skinPack).packName;
  if (texturePack) {
    return analysisResourceFolder(project) || getDefaultTextLanguage(texturePack).packName;
  }
  if (worldPack) return getDefaultTextLanguage(worldPack.world).packName;
  if (dynamicWorldPack) return getDefaultTextLanguage(dynamicWorldPack.world).packName;
  return undefined;
}

const NOT_NAME_CHARACTER = /[^A-Za-z0-9_.-]/g;

/** The display name as a file-name token: "my cool  pack" gives "myCoolPack". */
export function getProjectNameFormatted(
  project: Project | null | undefined,
  type?: PackType | null,
): string | undefined {
  const name = getProjectName(project, type);
  if (name === undefined) return undefined;
  const words = name
    .trim()
    .split(/\s+/)
    .filter((word) => word !== "");
  return words
    .map((word, index) => {
      const cased = index === 0 ? word : word.charAt(0).toUpperCase() + word.slice(1).toLowerCase();
      return cased.replace(NOT_NAME_CHARACTER, "");
    })
    .join("");
}
