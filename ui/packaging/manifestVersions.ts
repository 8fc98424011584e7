import type { ManifestDependency } from "@/model/types";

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

/**
 * A stored version, list or text, as integers: [1, 2, 3], "1.2.3", "1,2,3"
 * and "1.2.3-beta" all give [1, 2, 3]; every piece is kept, so four pieces
 * give four numbers. Empty pieces are dropped, so a version without any digit
 * gives an empty list (the "not set" version) rather than a list of nulls.
 */
export function normalizeVersionNumbers(version: unknown): number[] {
  return cleanVersionText(version)
    .split(".")
    .filter((piece) => piece !== "")
    .map((piece) => Number.parseInt(piece, 10));
}

/**
 * Each element of a stored version list as a number, as the skin and texture
 * manifests take it; a dotted text ("1.0.0", which newer formats allow) gives
 * its numbers.
 */
export function versionElementsAsNumbers(version: unknown): number[] {
  if (version === undefined || version === null) return [];
  if (typeof version === "string") return normalizeVersionNumbers(version);
  if (!Array.isArray(version)) throw new TypeError(`Version is not a list: ${JSON.stringify(version)}`);
  return version.map((element) => Number(element));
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
          : { ...entry, version: normalizeVersionNumbers(entry.version) },
      );
    } else {
      // Map.set on a known key keeps its position, which is the place the later entry takes.
      kept.set(`module:${String(entry.module_name)}`, { ...entry });
    }
  }
  return [...kept.values()];
}
