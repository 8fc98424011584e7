/**
 * Turns a log message and its values into the text of one log line. Values are
 * bounded so that a huge project record or a cyclic structure cannot blow up a
 * log line or the formatter itself.
 */

export const MAX_DEPTH = 30;
export const MAX_STRING_LENGTH = 300;
export const MAX_LIST_ITEMS = 50;
export const MAX_TRANSLATION_ITEMS = 10;

const INDENT = "  ";

function indent(depth: number): string {
  return INDENT.repeat(depth);
}

function quoted(text: string): string {
  return `"${text}"`;
}

function moreItemsLine(count: number): string {
  return quoted(`...(${count} more items)`);
}

function formatPrimitive(value: unknown): string {
  if (typeof value === "string" && value.length > MAX_STRING_LENGTH) {
    return `"${value.slice(0, MAX_STRING_LENGTH)}..."[Truncated String]`;
  }
  if (typeof value === "bigint") return `${value.toString()}n`;
  try {
    const json = JSON.stringify(value) as string | undefined;
    if (json !== undefined) return json;
  } catch {
    // Falls through to the plain text form.
  }
  return String(value);
}

function formatError(error: Error, depth: number): string {
  const inner = indent(depth + 1);
  const lines = [
    `${inner}"name": "${error.name}"`,
    `${inner}"message": "${error.message.replaceAll('"', '\\"')}"`,
  ];
  if (error.stack) {
    lines.push(`${inner}"stack": "${error.stack.replaceAll('"', '\\"').replaceAll("\n", "\\n")}"`);
  }
  return `{\n${lines.join(",\n")}\n${indent(depth)}}`;
}

function formatList(list: readonly unknown[], depth: number, limit: number, ancestors: Set<object>): string {
  if (list.length === 0) return "[]";
  const inner = indent(depth + 1);
  const lines = list.slice(0, limit).map((item) => inner + formatValueAt(item, depth + 1, ancestors));
  if (list.length > limit) lines.push(inner + moreItemsLine(list.length - limit));
  return `[\n${lines.join(",\n")}\n${indent(depth)}]`;
}

function formatObject(record: object, depth: number, ancestors: Set<object>): string {
  const keys = Object.keys(record);
  if (keys.length === 0) return "{}";
  const inner = indent(depth + 1);
  const lines = keys.map((key) => {
    let text: string;
    try {
      const value: unknown = (record as Record<string, unknown>)[key];
      text =
        key === "translations" && Array.isArray(value)
          ? formatList(value, depth + 1, MAX_TRANSLATION_ITEMS, ancestors)
          : formatValueAt(value, depth + 1, ancestors);
    } catch (error) {
      text = formattingFailed(error, record);
    }
    return `${inner}${JSON.stringify(key)}: ${text}`;
  });
  return `{\n${lines.join(",\n")}\n${indent(depth)}}`;
}

function formattingFailed(error: unknown, value: unknown): string {
  console.error("Error formatting object for log:", error, value);
  return "[Error Formatting Object]";
}

function formatValueAt(value: unknown, depth: number, ancestors: Set<object>): string {
  try {
    if (value === undefined) return "undefined";
    if (value === null || typeof value !== "object") return formatPrimitive(value);
    if (ancestors.has(value)) return quoted("[Circular Reference]");
    if (depth >= MAX_DEPTH) {
      return quoted(Array.isArray(value) ? "[Array Depth Limit Reached]" : "[Object Depth Limit Reached]");
    }
    if (value instanceof Error) return formatError(value, depth);
    // A date would otherwise show as an empty object.
    if (value instanceof Date) return formatPrimitive(value);
    ancestors.add(value);
    try {
      return Array.isArray(value)
        ? formatList(value, depth, MAX_LIST_ITEMS, ancestors)
        : formatObject(value, depth, ancestors);
    } finally {
      ancestors.delete(value);
    }
  } catch (error) {
    return formattingFailed(error, value);
  }
}

/** Formats one value of a log call, as it appears after the message. */
export function formatValue(value: unknown): string {
  return formatValueAt(value, 0, new Set());
}

/** The message alone, or the message and each value formatted, joined by blanks. */
export function formatMessage(message: string, values: readonly unknown[] = []): string {
  if (values.length === 0) return message;
  return [message, ...values.map(formatValue)].join(" ");
}

export interface Duration {
  hours: number;
  minutes: number;
  seconds: number;
  milliseconds: number;
}

/** Splits end − start (milliseconds) into whole hours, minutes and seconds and the unrounded rest. */
export function getTime(start: number, end: number): Duration {
  const elapsed = end - start;
  return {
    hours: Math.floor(elapsed / 3_600_000),
    minutes: Math.floor((elapsed % 3_600_000) / 60_000),
    seconds: Math.floor((elapsed % 60_000) / 1000),
    milliseconds: elapsed % 1000,
  };
}
