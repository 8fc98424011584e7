import { TextType } from "./enums";
import { createDefaultText } from "./defaults";
import type { PackPart, PackText, Project, SkinPack, Translation, WorldPack } from "./types";

/** A part that carries texts: a pack part or the skin pack. */
export type TextPart = PackPart | SkinPack;

export class TextActionError extends Error {
  override name = "TextActionError";
  readonly code: "MISSING_DEFAULT_LANG_INDEX";
  constructor(code: "MISSING_DEFAULT_LANG_INDEX", message: string) {
    super(message);
    this.code = code;
  }
}

type WorldKey = "worldPack" | "dynamicWorldPack";
type WorldSlot = "world" | "behaviorPack" | "resourcePack";

interface Address {
  get(project: Project): TextPart | undefined;
  set(project: Project, part: TextPart): Project;
}

function worldAddress(key: WorldKey, slot: WorldSlot): Address {
  return {
    get: (project) => project[key]?.[slot] ?? undefined,
    set: (project, part) => {
      const pack = project[key];
      if (!pack) return project;
      const next: WorldPack = { ...pack, [slot]: part };
      return { ...project, [key]: next };
    },
  };
}

function addonAddress(slot: "behaviorPack" | "resourcePack"): Address {
  return {
    get: (project) => project.addonPack?.[slot] ?? undefined,
    set: (project, part) =>
      project.addonPack
        ? { ...project, addonPack: { ...project.addonPack, [slot]: part as PackPart } }
        : project,
  };
}

const ADDRESSES: Partial<Record<TextType, Address>> = {
  [TextType.SKIN]: {
    get: (project) => project.skinPack ?? undefined,
    set: (project, part) => ({ ...project, skinPack: part as SkinPack }),
  },
  [TextType.WORLD]: worldAddress("worldPack", "world"),
  [TextType.WORLD_BEHAVIOR_PACK]: worldAddress("worldPack", "behaviorPack"),
  [TextType.WORLD_RESOURCE_PACK]: worldAddress("worldPack", "resourcePack"),
  [TextType.DYNAMIC_WORLD]: worldAddress("dynamicWorldPack", "world"),
  [TextType.DYNAMIC_WORLD_BEHAVIOR_PACK]: worldAddress("dynamicWorldPack", "behaviorPack"),
  [TextType.DYNAMIC_WORLD_RESOURCE_PACK]: worldAddress("dynamicWorldPack", "resourcePack"),
  [TextType.ADDON_BEHAVIOR_PACK]: addonAddress("behaviorPack"),
  [TextType.ADDON_RESOURCE_PACK]: addonAddress("resourcePack"),
};

/** The kinds the language actions accept. */
const LANGUAGE_KINDS: readonly TextType[] = [
  TextType.SKIN,
  TextType.WORLD,
  TextType.WORLD_RESOURCE_PACK,
  TextType.WORLD_BEHAVIOR_PACK,
];

/** The part a text kind addresses, when it exists and has a texts list. */
export function getTextPart(project: Project | null, kind: TextType): TextPart | undefined {
  if (!project) return undefined;
  const part = ADDRESSES[kind]?.get(project);
  return part && Array.isArray(part.texts) ? part : undefined;
}

function setTextPart(project: Project, kind: TextType, part: TextPart): Project {
  const address = ADDRESSES[kind];
  return address ? address.set(project, part) : project;
}

function missingIndex(): TextActionError {
  return new TextActionError("MISSING_DEFAULT_LANG_INDEX", "defaultLangIndex is required");
}

const isIndex = (value: unknown): value is number =>
  typeof value === "number" && Number.isInteger(value) && value >= 0;

/** A copy of the part with one field of the text at the index replaced. */
function withTextField(
  part: TextPart,
  index: number,
  field: "packName" | "packDescription",
  value: string,
): TextPart {
  const texts = [...part.texts];
  // A text made where none exists is a complete default text.
  const current = texts[index] ?? createDefaultText();
  texts[index] = { ...current, [field]: value };
  for (let i = 0; i < texts.length; i++) texts[i] ??= createDefaultText();
  return { ...part, texts };
}

const WORLD_KINDS: Partial<Record<TextType, WorldKey>> = {
  [TextType.WORLD]: "worldPack",
  [TextType.DYNAMIC_WORLD]: "dynamicWorldPack",
};

export type TextUpdate = { kind: "changed"; project: Project } | { kind: "invalid" } | { kind: "unchanged" };

/** Sets the pack name of the addressed part; a world's name also names its packs. */
export function applyTextName(project: Project, kind: TextType, name: string): TextUpdate {
  const part = getTextPart(project, kind);
  if (!part) return { kind: "invalid" };
  if (!isIndex(part.defaultLangIndex)) throw missingIndex();
  let next = setTextPart(project, kind, withTextField(part, part.defaultLangIndex, "packName", name));

  const worldKey = WORLD_KINDS[kind];
  if (worldKey && part.defaultLangIndex === 0) {
    next = renameWorldPack(next, worldKey, "behaviorPack", `${name} Behavior Pack`, "packName");
    next = renameWorldPack(next, worldKey, "resourcePack", `${name} Resource Pack`, "packName");
  }
  return { kind: "changed", project: next };
}

function renameWorldPack(
  project: Project,
  key: WorldKey,
  slot: "behaviorPack" | "resourcePack",
  value: string,
  field: "packName" | "packDescription",
  fallbackIndex?: number,
): Project {
  const pack = project[key]?.[slot];
  if (!pack || !Array.isArray(pack.texts)) return project;
  const index = isIndex(pack.defaultLangIndex) ? pack.defaultLangIndex : fallbackIndex;
  if (!isIndex(index)) throw missingIndex();
  return worldAddress(key, slot).set(project, withTextField(pack, index, field, value));
}

/** Sets the pack description of the addressed part (at `index` when it has no default index). */
export function applyTextDescription(
  project: Project,
  kind: TextType,
  description: string,
  index?: number,
): TextUpdate {
  const part = getTextPart(project, kind);
  if (!part) return { kind: "invalid" };
  const target = isIndex(part.defaultLangIndex) ? part.defaultLangIndex : index;
  if (!isIndex(target)) throw missingIndex();
  let next = setTextPart(project, kind, withTextField(part, target, "packDescription", description));

  const worldKey = WORLD_KINDS[kind];
  if (worldKey && target === 0) {
    next = renameWorldPack(next, worldKey, "behaviorPack", description, "packDescription", index);
    next = renameWorldPack(next, worldKey, "resourcePack", description, "packDescription", index);
  }
  return { kind: "changed", project: next };
}

/** Sets one translation's value when it exists and differs. */
export function applyTextValue(
  project: Project,
  kind: TextType,
  value: string,
  textIndex: number,
  translationIndex: number,
): TextUpdate {
  const part = getTextPart(project, kind);
  if (!part) return { kind: "invalid" };
  const text = part.texts[textIndex];
  const translation = text?.translations?.[translationIndex];
  if (!translation || translation.value === value) return { kind: "unchanged" };
  const translations = [...text.translations];
  translations[translationIndex] = { ...translation, value };
  const texts = [...part.texts];
  texts[textIndex] = { ...text, translations };
  return { kind: "changed", project: setTextPart(project, kind, { ...part, texts }) };
}

function languagePart(project: Project | null, kind: TextType): TextPart | undefined {
  return LANGUAGE_KINDS.includes(kind) ? getTextPart(project, kind) : undefined;
}

export function indexByLanguage(project: Project | null, kind: TextType, language: string): number {
  const part = languagePart(project, kind);
  if (!part) return -1;
  return part.texts.findIndex((text) => text.packTextLanguage === language);
}

export function addLanguageText(
  project: Project | null,
  kind: TextType,
  text: PackText,
): { project: Project | null; index: number } {
  if (!LANGUAGE_KINDS.includes(kind)) return { project, index: 0 };
  const part = languagePart(project, kind);
  if (!project || !part) return { project, index: -1 };
  const copy: PackText = { ...text, translations: [...(text.translations ?? [])] };
  const texts = [...part.texts, copy];
  const index = texts.findIndex((entry) => entry.packTextLanguage === text.packTextLanguage);
  return { project: setTextPart(project, kind, { ...part, texts }), index };
}

export function removeLanguageText(project: Project | null, kind: TextType, index: number) {
  const part = languagePart(project, kind);
  if (!project || !part || part.texts.length === 0) return project;
  const texts = part.texts.filter((_, i) => i !== index);
  return setTextPart(project, kind, { ...part, texts });
}

function withLanguageTranslations(
  project: Project | null,
  kind: TextType,
  language: string,
  change: (translations: Translation[]) => Translation[],
): Project | null {
  const part = languagePart(project, kind);
  if (!project || !part) return project;
  const index = part.texts.findIndex((text) => text.packTextLanguage === language);
  if (index < 0) return project;
  const texts = [...part.texts];
  texts[index] = { ...texts[index], translations: change(texts[index].translations ?? []) };
  return setTextPart(project, kind, { ...part, texts });
}

export function addLanguageTranslation(
  project: Project | null,
  kind: TextType,
  language: string,
  translation: Translation,
): Project | null {
  return withLanguageTranslations(project, kind, language, (list) => [...list, { ...translation }]);
}

export function removeLanguageTranslation(
  project: Project | null,
  kind: TextType,
  language: string,
  translationIndex: number,
): Project | null {
  return withLanguageTranslations(project, kind, language, (list) =>
    list.filter((_, i) => i !== translationIndex),
  );
}
