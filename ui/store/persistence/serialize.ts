/** In-memory files and raw bytes are written as empty records. */
function replacer(_key: string, value: unknown): unknown {
  if (typeof Blob !== "undefined" && value instanceof Blob) return {};
  if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) return {};
  return value;
}

export function toCompactJson(value: unknown): string {
  return JSON.stringify(value, replacer);
}

export function toIndentedJson(value: unknown, indent: number): string {
  return JSON.stringify(value, replacer, indent);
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
