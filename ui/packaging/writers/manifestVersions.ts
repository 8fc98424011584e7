import type { ManifestDependency } from "@/model/types";
import { versionTriple } from "@/model/versions";

/** The version's text form: a list's elements joined with ",". */
function versionText(version: unknown): string {
  if (Array.isArray(version)) return version.join(",");
  return version === undefined || version === null ? "" : String(version);
}

/** Only digits and dots: other characters deleted, "," read as ".". */
export function cleanVersionText(version: unknown): string {
  return versionText(version)
    .replace(/[^\d.,]/g, "")
    .replace(/,/g, ".");
}

/** A manifest version that is not three integers: no writer writes it. */
export class InvalidVersionError extends Error {
  constructor(
    /** Where the version sits in the manifest, e.g. "header.version". */
    readonly field: string,
    readonly value: unknown,
  ) {
    super(`${field} is ${JSON.stringify(value) ?? String(value)}, not three whole numbers`);
    this.name = "InvalidVersionError";
  }
}

/**
 * A stored version, list or text, as the three integers a manifest takes:
 * [1, 2, 3], "1.2.3", "1,2,3" and "1.2.3-beta" all give [1, 2, 3]. Anything
 * else (two or four pieces, an empty piece, NaN, no version at all) throws,
 * so that no manifest is written with a version the game refuses.
 */
export function normalizeVersionNumbers(version: unknown, field = "version"): number[] {
  const numbers = versionTriple(version);
  if (!numbers) throw new InvalidVersionError(field, version);
  return numbers;
}

/** The skin and texture manifests' form of `normalizeVersionNumbers`. */
export function versionElementsAsNumbers(version: unknown, field = "version"): number[] {
  return normalizeVersionNumbers(version, field);
}

/**
 * Dependencies without repeats, in the order their keys first appear. Pack
 * dependencies are keyed by uuid (the first wins, its version as integers);
 * module dependencies by `module_name` (the last wins, in the first one's
 * place, its version as the input wrote it: a script module's "2.0.0-beta"
 * names the beta API the scripts were written against).
 */
export function dedupeDependencies(dependencies: readonly ManifestDependency[]): ManifestDependency[] {
  const kept = new Map<string, ManifestDependency>();
  for (const entry of dependencies) {
    if (entry.uuid !== undefined) {
      const key = `uuid:${entry.uuid}`;
      if (kept.has(key)) continue;
      kept.set(
        key,
        entry.version === undefined
          ? { ...entry }
          : { ...entry, version: normalizeVersionNumbers(entry.version, `dependency ${entry.uuid}`) },
      );
    } else {
      // Map.set on a known key keeps its position, which is the place the later entry takes.
      kept.set(`module:${String(entry.module_name)}`, { ...entry });
    }
  }
  return [...kept.values()];
}
