// Long translation lists kept apart from `project.json` and the session record.
// A resource pack's languages hold hundreds of thousands of lines; written
// inline, every save of one changed field rewrote them all, twice. Each long
// list is written once, to a file of its own in the project folder named after
// its content, and again only when the list itself changes.
import { mapInFlight } from "@/lib/mapInFlight";
import { nextTask } from "@/lib/taskSlices";
import type { FileStore } from "@/lib/ports";
import type { Translation } from "@/model/types";
import { writeFileAtomic } from "./atomicWrite";
import { joinPath } from "@/model/paths";

/** The project folder's sub-folder of translation files. */
export const TRANSLATIONS_DIR = "translations";

/** Translation files written at once. */
const WRITES_IN_FLIGHT = 8;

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
  const fresh = new Map<readonly Translation[], string>();
  /** The file the list is in, or is written to by this save; undefined when it needs one. */
  const savedName = (list: readonly Translation[]): string | undefined => {
    const named = fresh.get(list);
    if (named !== undefined) return named;
    const name = state.names.get(list);
    return name === undefined || state.removed.has(name) ? undefined : name;
  };
  const nameNew = (list: Translation[]): string => {
    const listText = JSON.stringify(list);
    const name = contentName(listText);
    pending.set(name, { list, text: listText });
    fresh.set(list, name);
    return name;
  };
  // A first pass only finds the lists not on disk yet; each is then written
  // out in a task of its own, since thirty languages in one go froze the window.
  const unsaved = new Set<Translation[]>();
  serialize((_key, value) => {
    if (!isLongText(value)) return value;
    if (savedName(value.translations) === undefined) unsaved.add(value.translations);
    return null;
  });
  for (const list of unsaved) {
    await nextTask();
    nameNew(list);
  }
  const text = serialize((_key, value) => {
    if (!isLongText(value)) return value;
    const list = value.translations;
    const name = savedName(list) ?? nameNew(list);
    const reference: SavedTextReference = {
      translations: [],
      translationsFile: `${TRANSLATIONS_DIR}/${name}`,
    };
    return { ...value, ...reference };
  });
  if (pending.size > 0) await files.mkdir(joinPath(folder, TRANSLATIONS_DIR), { recursive: true });
  // A few at a time: a pack's first save writes one file per language, and
  // one after another their round trips over the bridge added up to seconds.
  await mapInFlight([...pending], WRITES_IN_FLIGHT, async ([name, { list, text: listText }]) => {
    const path = joinPath(folder, TRANSLATIONS_DIR, name);
    // Same name, same content: a file left by an earlier run is as good as a new one.
    if (!(await files.exists(path))) await writeFileAtomic(files, path, listText);
    state.names.set(list, name);
    state.removed.delete(name);
  });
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
