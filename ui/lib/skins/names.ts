import type { SkinModel } from "@/model/types";

const NOT_NAME_CHARACTER = /[^A-Za-z0-9_.-]/g;
// Characters that would let a name leave the skin folder or break the file name.
const isFileNameCharacter = (character: string): boolean =>
  character !== "/" && character !== "\\" && character.charCodeAt(0) >= 0x20;

const toToken = (name: string): string => name.trim().replace(/ /g, "_").replace(NOT_NAME_CHARACTER, "");

/** The texture's file name in the skin folder, from the skin's display name and arm model. */
export function formatSkinFilePath(name: string, model: SkinModel | string): string {
  // Already a texture file name (an imported pack's own), kept as it is.
  if (name.includes("custom_") || name.includes("customSlim_")) {
    return [...name].filter(isFileNameCharacter).join("");
  }
  return `${model === "default" ? "custom_" : "customSlim_"}${toToken(name)}.png`;
}

/** The skin's key in `skins.json` and in the pack's texts. */
export function formatLocalizationSkinName(name: string): string {
  return toToken(name.replaceAll("custom_", "").replaceAll("customSlim_", ""));
}

/** A skin's texture file name and its key in `skins.json` and the pack's texts. */
export interface SkinFileNames {
  file: string;
  key: string;
}

/** 8 hex digits of the FNV-1a hash of the name's UTF-16 code units: the same name, the same digits. */
function nameHash(name: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < name.length; i += 1) {
    hash ^= name.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0).toString(16).padStart(8, "0");
}

const unprefixed = (name: string): string => name.replaceAll("custom_", "").replaceAll("customSlim_", "");

/** The name as a token, if no character of it had to be dropped. */
const keepsEveryCharacter = (name: string): boolean => {
  const spaced = unprefixed(name).trim().replace(/ /g, "_");
  return spaced !== "" && toToken(spaced) === spaced;
};

/**
 * The file and key of every skin of a list, distinct from each other even on
 * a file system that ignores case. A name that loses characters on the way to
 * a token (Cyrillic, Japanese, an empty name) or that shares its token with a
 * differently written name ("Red Knight", "Red_Knight", "red knight ") has a
 * hash of its exact display name appended, so its key is the same on every
 * run; equal display names are then numbered in list order.
 */
export function skinFileNames(
  skins: readonly { name: string; model: SkinModel | string }[],
): SkinFileNames[] {
  const base = skins.map(({ name, model }) => ({
    file: formatSkinFilePath(name, model),
    key: formatLocalizationSkinName(name),
  }));
  const namesOfKey = new Map<string, Set<string>>();
  base.forEach(({ key }, index) => {
    const folded = key.toLowerCase();
    namesOfKey.set(folded, (namesOfKey.get(folded) ?? new Set()).add(skins[index].name));
  });
  const usedKeys = new Set<string>();
  const usedFiles = new Set<string>();
  return skins.map(({ name, model }, index) => {
    const { file, key } = base[index];
    const shared = (namesOfKey.get(key.toLowerCase())?.size ?? 0) > 1;
    const hashed = (suffix: string): SkinFileNames => {
      const token = `${key === "" ? "skin" : key}_${nameHash(name)}${suffix}`;
      return { file: `${model === "default" ? "custom_" : "customSlim_"}${token}.png`, key: token };
    };
    let names = shared || !keepsEveryCharacter(name) ? hashed("") : { file, key };
    for (
      let count = 2;
      usedKeys.has(names.key.toLowerCase()) || usedFiles.has(names.file.toLowerCase());
      count++
    ) {
      names = hashed(`_${count}`);
    }
    usedKeys.add(names.key.toLowerCase());
    usedFiles.add(names.file.toLowerCase());
    return names;
  });
}
