import type { VersionOption } from "./types";

/** Reads an integer the way a leading-number parse does: blanks, a sign, then digits. */
function leadingInteger(piece: string): number | null {
  const match = /^\s*([+-]?\d+)/.exec(piece);
  if (!match) return null;
  const value = Number.parseInt(match[1], 10);
  return Number.isFinite(value) ? value : null;
}

/** The first three numbers of a dotted version text. */
export function parseVersion(text: string): number[] {
  const numbers: number[] = [];
  for (const piece of text.split(".")) {
    const value = leadingInteger(piece);
    if (value !== null) numbers.push(value);
    if (numbers.length === 3) break;
  }
  return numbers;
}

/** "1.21.50.7" gives "1.21.50"; a text without numbers gives undefined. */
export function normalizeVersion(text: string | null | undefined): string | undefined {
  if (!text) return undefined;
  const numbers = parseVersion(text);
  return numbers.length === 0 ? undefined : numbers.join(".");
}

/** Negative when a is older than b, 0 when equal (1.2 equals 1.2.0). */
export function compareVersions(a: string, b: string): number {
  const left = parseVersion(a);
  const right = parseVersion(b);
  const length = Math.max(left.length, right.length);
  for (let i = 0; i < length; i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return difference;
  }
  return 0;
}

function entryText(entry: unknown): string | undefined {
  if (typeof entry === "string") return entry;
  if (entry && typeof entry === "object" && "value" in entry) {
    const value = (entry as { value: unknown }).value;
    return typeof value === "string" ? value : undefined;
  }
  return undefined;
}

/**
 * Normalised, de-duplicated versions, newest first, without those newer than
 * the stable version when one is given.
 */
export function toVersionOptions(list: unknown, stable?: unknown): VersionOption[] {
  if (!Array.isArray(list) || list.length === 0) return [];
  const stableVersion = typeof stable === "string" ? normalizeVersion(stable) : undefined;
  const seen = new Set<string>();
  const versions: string[] = [];
  for (const entry of list) {
    const version = normalizeVersion(entryText(entry));
    if (version === undefined) continue;
    if (stableVersion !== undefined && compareVersions(version, stableVersion) > 0) continue;
    if (seen.has(version)) continue;
    seen.add(version);
    versions.push(version);
  }
  // Array.prototype.sort is stable, so equal versions keep their order.
  versions.sort((a, b) => compareVersions(b, a));
  return versions.map((value) => ({ value, label: value }));
}

/**
 * A version list as a form shows it: "1.2.3". Entries that are not numbers
 * (null in stored JSON) leave an empty piece, as in "1..3".
 */
export function formatVersionText(version: readonly unknown[]): string {
  return String(version)
    .replace(/[^\d.,]/g, "")
    .replace(/,/g, ".");
}

/** Text typed into a version field: each "."-separated piece a base-10 integer, NaN when it is none. */
export function parseVersionText(text: string): number[] {
  return text.split(".").map((piece) => Number.parseInt(piece, 10));
}

/** The newest entry of a game-version list, newest first, as integers; undefined for an empty list. */
export function newestGameVersion(options: readonly VersionOption[]): number[] | undefined {
  const first = options[0];
  return first ? parseVersionText(first.value) : undefined;
}

export type VersionTriple = [number, number, number];

const DIGITS = /^\d+$/;

/**
 * A stored version as the three integers a manifest takes, or undefined when
 * it holds anything else. Lists take numbers or digit texts ([1, 2, 3],
 * ["1", "02", "3"]); a text is read with "," as "." and other characters
 * dropped ("1.2.3", "1,2,3", "1.2.3-beta"). Two or four pieces, an empty
 * piece, a non-number (NaN, null) or a negative number is no version.
 */
export function versionTriple(version: unknown): VersionTriple | undefined {
  let pieces: unknown[];
  if (Array.isArray(version)) pieces = version;
  else if (typeof version === "string")
    pieces = version
      .replace(/[^\d.,]/g, "")
      .replace(/,/g, ".")
      .split(".");
  else return undefined;
  if (pieces.length !== 3) return undefined;
  const numbers: number[] = [];
  for (const piece of pieces) {
    if (typeof piece === "number" && Number.isSafeInteger(piece) && piece >= 0) numbers.push(piece);
    else if (typeof piece === "string" && DIGITS.test(piece)) numbers.push(Number.parseInt(piece, 10));
    else return undefined;
  }
  return numbers as VersionTriple;
}
