import { getDefaultTextLanguage } from "@/model/naming";
import type { SkinModel, SkinPack, SkinPrice } from "@/model/types";

export interface SkinFormValues {
  skinPackName: string;
  skinPackVersion: string;
  skinName: string;
  model: SkinModel;
  price: SkinPrice;
}

export const DEFAULT_PACK_NAME = "Default Pack Name";
export const DEFAULT_PACK_VERSION = "1.0.0";

/**
 * The pack fields as the project holds them. The defaults are never stored,
 * so the fields show them as placeholders only: a field that looks filled is.
 */
export function packFormValues(pack: SkinPack): Pick<SkinFormValues, "skinPackName" | "skinPackVersion"> {
  // Newer manifest formats allow a dotted text where older ones have a list.
  const version: unknown = pack.manifest?.header?.version;
  const text = Array.isArray(version) ? version.join(".") : typeof version === "string" ? version : "";
  return {
    skinPackName: getDefaultTextLanguage(pack).packName,
    skinPackVersion: text,
  };
}

/**
 * The manifest version typed into the field: only digits, "." and "," count,
 * "," stands for ".". Pieces that are no number yet (while typing "1.") are
 * left out rather than stored as NaN.
 */
export function parsePackVersion(text: string): number[] {
  return text
    .replace(/[^0-9.,]/g, "")
    .replace(/,/g, ".")
    .split(".")
    .map((piece) => Number.parseInt(piece, 10))
    .filter((value) => Number.isFinite(value));
}

/** A form rule: true when it passes, else the text key of its message. */
export type Rule = (value: string) => true | string;

const SKIN_NAME = /^[A-Za-z0-9]+( [A-Za-z0-9]+)* *$/;
const VERSION = /^\d+\.\d+\.\d+$/;

export const SKIN_FORM_RULES: Readonly<
  Record<"skinName" | "skinPackName" | "skinPackVersion", readonly Rule[]>
> = {
  skinName: [
    (value) => value !== "" || "pack.errors.nameRequired",
    (value) => SKIN_NAME.test(value) || "pack.errors.skinNameInvalid",
  ],
  skinPackName: [(value) => (value.length >= 3 && value.length <= 30) || "pack.errors.packNameInvalid"],
  skinPackVersion: [
    (value) => value.trim() !== "" || "pack.errors.versionRequired",
    (value) => VERSION.test(value) || "pack.errors.versionInvalid",
  ],
};

/** The text key of the first rule the value breaks, or null. */
export function firstBrokenRule(rules: readonly Rule[], value: string): string | null {
  for (const rule of rules) {
    const result = rule(value);
    if (result !== true) return result;
  }
  return null;
}
