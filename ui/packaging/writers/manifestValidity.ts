// What a manifest's format requires of its header, so that a rewritten
// manifest passes the game's validation when the input left a field out.
import type { Manifest } from "@/model/types";

/** Used when neither the world nor another pack of the project names an engine version. */
export const FALLBACK_ENGINE_VERSION: readonly number[] = [1, 20, 0];

const SEMVER = /^\d+\.\d+\.\d+/;

/** A version the game accepts: three or more integers, or (format 3) a dotted text. */
export function isValidVersion(version: unknown): boolean {
  if (typeof version === "string") return SEMVER.test(version);
  return (
    Array.isArray(version) &&
    version.length >= 3 &&
    version.every((piece) => Number.isInteger(piece) && (piece as number) >= 0)
  );
}

/** The engine version of the project: the world's game version, else a pack's, else the fallback. */
export function projectEngineVersion(world: Manifest | undefined, packs: readonly (Manifest | undefined)[]) {
  const candidates = [
    world?.header?.base_game_version,
    ...packs.map((manifest) => manifest?.header?.min_engine_version),
  ];
  const found = candidates.find((version) => Array.isArray(version) && isValidVersion(version));
  return [...((found as number[] | undefined) ?? FALLBACK_ENGINE_VERSION)];
}

/**
 * Format 2 and later require `header.min_engine_version`; where the manifest
 * lacks a usable one it gets `engine`. A manifest that has one keeps it.
 */
export function addRequiredHeaderFields(manifest: Manifest, engine: readonly number[]): void {
  const format = Number(manifest.format_version);
  if (!(format >= 2) || !manifest.header) return;
  if (!isValidVersion(manifest.header.min_engine_version)) manifest.header.min_engine_version = [...engine];
}
