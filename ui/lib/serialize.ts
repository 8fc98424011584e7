/** A JSON.stringify replacer run on every value after the built-in one. */
export type Replacer = (key: string, value: unknown) => unknown;

/** In-memory files and raw bytes are written as empty records. */
function replacer(_key: string, value: unknown): unknown {
  if (typeof Blob !== "undefined" && value instanceof Blob) return {};
  if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) return {};
  return value;
}

const withExtra = (extra?: Replacer) =>
  extra ? (key: string, value: unknown) => extra(key, replacer(key, value)) : replacer;

export function toCompactJson(value: unknown, extra?: Replacer): string {
  return JSON.stringify(value, withExtra(extra));
}

export function toIndentedJson(value: unknown, indent: number, extra?: Replacer): string {
  return JSON.stringify(value, withExtra(extra), indent);
}

/** The parsed value when the text is a JSON object, else undefined. */
export function parseJsonObject(text: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : undefined;
  } catch {
    return undefined;
  }
}
