// Long translation lists kept apart from `project.json` and the session record.
// A resource pack's languages hold hundreds of thousands of lines; written
// inline, every save of one changed field rewrote them all, twice. Each long
// list is written once, to a file of its own in the project folder named after
// its content, and again only when the list itself changes.
import type { FileStore } from "@/lib/ports";
import type { Translation } from "@/model/types";
import { writeFileAtomic } from "./atomicWrite";
import { joinPath } from "@/model/paths";

/** The project folder's sub-folder of translation files. */
export const TRANSLATIONS_DIR = "translations";

/** Lists up to this long stay inline, where a reader of the record sees them at once. */
export const INLINE_TRANSLATIONS = 200;

/** A pack text as saved when its list lives apart: the list empty, the file named beside it. */
export interface SavedTextReference {
  translations: [];
  /** The list's file, relative to the project folder. */
  translationsFile: string;
}

/** What is on disk in one project folder: a list written there is never written again. */
interface FolderState {
  names: WeakMap<readonly Translation[], string>;
  /** Files removed since they were written; their lists must be written anew. */
  removed: Set<string>;
}

const folders = new Map<string, FolderState>();

function folderState(folder: string): FolderState {
  let state = folders.get(folder);
  if (!state) folders.set(folder, (state = { names: new WeakMap(), removed: new Set() }));
  return state;
}

/** FNV-1a over the text, as eight hex digits, twice with different seeds: a name that follows the content. */
function contentName(text: string): string {
  let a = 0x811c9dc5;
  let b = 0x01000193 ^ text.length;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    a = Math.imul(a ^ code, 0x01000193);
    b = Math.imul(b ^ code, 0x5bd1e995);
  }
  const hex = (value: number) => (value >>> 0).toString(16).padStart(8, "0");
  return `${hex(a)}${hex(b)}.json`;
}

const isLongText = (value: unknown): value is { translations: Translation[] } =>
  typeof value === "object" &&
  value !== null &&
  !Array.isArray(value) &&
  "translations" in value &&
  Array.isArray(value.translations) &&
  value.translations.length > INLINE_TRANSLATIONS;

/**
 * Serialises a record with every long translation list replaced by a
 * reference to its file in `folder`, writing the files not yet on disk
 * first, so a saved reference always names a complete file.
 */
export async function withTranslationsApart(
  files: FileStore,
  folder: string,
  serialize: (replacer: (key: string, value: unknown) => unknown) => string,
): Promise<string> {
  const state = folderState(folder);
  const pending = new Map<string, { list: Translation[]; text: string }>();
  const text = serialize((_key, value) => {
    if (!isLongText(value)) return value;
    const list = value.translations;
    let name = state.names.get(list);
    if (name === undefined || state.removed.has(name)) {
      const listText = JSON.stringify(list);
      name = contentName(listText);
      pending.set(name, { list, text: listText });
    }
    const reference: SavedTextReference = {
      translations: [],
      translationsFile: `${TRANSLATIONS_DIR}/${name}`,
    };
    return { ...value, ...reference };
  });
  if (pending.size > 0) await files.mkdir(joinPath(folder, TRANSLATIONS_DIR), { recursive: true });
  for (const [name, { list, text: listText }] of pending) {
    const path = joinPath(folder, TRANSLATIONS_DIR, name);
    // Same name, same content: a file left by an earlier run is as good as a new one.
    if (!(await files.exists(path))) await writeFileAtomic(files, path, listText);
    state.names.set(list, name);
    state.removed.delete(name);
  }
  return text;
}

/** The translation files of `folder` that `savedText` does not name, removed; failures are left for the next save. */
export async function removeUnusedTranslations(
  files: FileStore,
  folder: string,
  savedText: string,
): Promise<void> {
  const dir = joinPath(folder, TRANSLATIONS_DIR);
  if (!(await files.exists(dir))) return;
  for (const entry of await files.readDir(dir)) {
    if (!entry.isFile || savedText.includes(`"${TRANSLATIONS_DIR}/${entry.name}"`)) continue;
    await files.remove(joinPath(dir, entry.name)).then(
      () => folderState(folder).removed.add(entry.name),
      () => undefined,
    );
  }
}
