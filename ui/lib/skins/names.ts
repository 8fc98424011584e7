import type { SkinModel } from "@/store/model/types";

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
