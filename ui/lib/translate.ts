/** A text dictionary: every member is a text or a group of the same kind. */
export interface Messages {
  [name: string]: string | Messages;
}

/** Values for the "{{name}}" placeholders of a text. */
export type TranslationValues = Record<string, string | number | boolean | null | undefined>;

const PLACEHOLDER = /\{\{([^{}]+)\}\}/g;

/**
 * Looks a dot-path key up in a dictionary. Gives the key itself when the path
 * does not end at a text. Placeholders are filled in one pass, so a value that
 * itself looks like a placeholder (or holds "$&") is inserted literally.
 */
export function translate(messages: Messages, key: string, values?: TranslationValues): string {
  let node: string | Messages | undefined = messages;
  for (const name of key.split(".")) {
    if (typeof node !== "object" || !Object.hasOwn(node, name)) return key;
    node = node[name];
  }
  if (typeof node !== "string") return key;
  if (!values) return node;
  return node.replace(PLACEHOLDER, (placeholder, name: string) => {
    const value = Object.hasOwn(values, name) ? values[name] : undefined;
    return value === undefined || value === null ? placeholder : String(value);
  });
}
