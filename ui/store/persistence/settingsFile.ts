import { isProjectAuthorsSelectedType, type ProjectAuthorsSelectedType } from "@/model/enums";
import type { Art, Settings } from "@/model/types";
import { parseJsonObject, toCompactJson } from "@/lib/serialize";

/** The settings fields written to `settings.json`. */
export type StoredSettings = Omit<Settings, "changelogs" | "loaded">;

/**
 * How far the purge age in force can be trusted. "trusted": read from a file
 * that parsed as the program writes it, or chosen by the user; only such an
 * age purges. "kept": written back but purges nothing this run (the first
 * run's default, or an age from a file with other fields of the wrong type).
 * "none": the file was damaged, so the age is unknown: it purges nothing and
 * is left out of the file, so that a default never passes for the user's age.
 */
export type PurgeAgeTrust = "none" | "kept" | "trusted";

/** The compact file text, keys in the file's fixed order; the purge age only when known. */
export function serializeSettings(settings: StoredSettings, purgeAge: PurgeAgeTrust = "trusted"): string {
  const record: Record<string, unknown> = {
    debug: settings.debug,
    minecraftVersions: settings.minecraftVersions,
    defaultPartnerArt: settings.defaultPartnerArt,
    defaultPartnerArtEnabled: settings.defaultPartnerArtEnabled,
    autoImportFile: settings.autoImportFile,
    autoImportPackIcon: settings.autoImportPackIcon,
    deleteProjectEveryTime: purgeAge === "none" ? undefined : settings.deleteProjectEveryTime,
    language: settings.language,
    animatedLayout: settings.animatedLayout,
    projectMetadataAuthors: settings.projectMetadataAuthors,
    projectMetadataAuthorsSelectedType: settings.projectMetadataAuthorsSelectedType,
  };
  if (settings.projectMetadataUrl !== undefined) {
    record.projectMetadataUrl = settings.projectMetadataUrl;
  }
  return toCompactJson(record);
}

/** The fields a usable file gave; a field missing here takes its default. */
export interface SettingsFields {
  debug?: boolean;
  /** Raw entries, to be passed through `toVersionOptions`. */
  minecraftVersions?: unknown[];
  /** Only the path of the stored art is used again. */
  defaultPartnerArt?: { path: string } | null;
  autoImportFile?: boolean;
  autoImportPackIcon?: boolean;
  deleteProjectEveryTime?: number;
  language?: string;
  animatedLayout?: boolean;
  projectMetadataAuthors?: string[];
  projectMetadataAuthorsSelectedType?: ProjectAuthorsSelectedType;
  projectMetadataUrl?: string;
}

export type SettingsFileContent =
  { kind: "empty" } | { kind: "unusable" } | { kind: "usable"; fields: SettingsFields; wrongTyped: string[] };

const isBoolean = (value: unknown): value is boolean => typeof value === "boolean";

function partnerArt(value: unknown): { path: string } | null | undefined {
  if (value === null) return null;
  if (value && typeof value === "object") {
    const path = (value as Partial<Art>).path;
    if (typeof path === "string") return { path };
    if (path === undefined) return null;
  }
  return undefined;
}

/**
 * Reads the file text. A field of the wrong type counts as missing, so a
 * null or negative purge age can never mean "delete every project".
 */
export function parseSettingsFile(text: string): SettingsFileContent {
  if (text.trim() === "") return { kind: "empty" };
  const raw = parseJsonObject(text);
  if (!raw) return { kind: "unusable" };

  const fields: SettingsFields = {};
  const wrongTyped: string[] = [];
  const take = <K extends keyof SettingsFields>(
    key: K,
    read: (value: unknown) => SettingsFields[K] | undefined,
  ): void => {
    if (!(key in raw)) return;
    const value = read(raw[key]);
    if (value === undefined) wrongTyped.push(key);
    else fields[key] = value;
  };

  take("debug", (v) => (isBoolean(v) ? v : undefined));
  take("minecraftVersions", (v) => (Array.isArray(v) ? v : undefined));
  take("defaultPartnerArt", partnerArt);
  take("autoImportFile", (v) => (isBoolean(v) ? v : undefined));
  take("autoImportPackIcon", (v) => (isBoolean(v) ? v : undefined));
  take("deleteProjectEveryTime", (v) =>
    typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : undefined,
  );
  take("language", (v) => (typeof v === "string" && v !== "" ? v : undefined));
  take("animatedLayout", (v) => (isBoolean(v) ? v : undefined));
  take("projectMetadataAuthors", (v) =>
    Array.isArray(v) && v.every((name) => typeof name === "string") ? (v as string[]) : undefined,
  );
  take("projectMetadataAuthorsSelectedType", (v) => (isProjectAuthorsSelectedType(v) ? v : undefined));
  take("projectMetadataUrl", (v) => (typeof v === "string" ? v : undefined));
  return { kind: "usable", fields, wrongTyped };
}

/** A new name beside `settings.json` for a file that is set aside. */
export function asideName(settingsPath: string, now: Date): string {
  const stamp = now.toISOString().replace(/[:.]/g, "-");
  return settingsPath.replace(/\.json$/, "") + `.unusable-${stamp}.json`;
}
