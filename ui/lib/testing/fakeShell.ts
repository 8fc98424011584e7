import type { LangLineEdit } from "../langFile";
import type { DirEntry, FileStore, PathInfo, StoreShell } from "../ports";

type Node =
  | { kind: "file"; bytes: Uint8Array; mtime: number }
  | { kind: "dir"; mtime: number }
  | { kind: "link"; target: string; mtime: number };

const parentOf = (path: string) => path.slice(0, path.lastIndexOf("/")) || "/";
const nameOf = (path: string) => path.slice(path.lastIndexOf("/") + 1);
/** A folder path as the tree keys it: "/a/b/" names "/a/b", as on disk. */
const folded = (path: string) => (path.length > 1 ? path.replace(/\/+$/, "") || "/" : path);

function missing(path: string): Error {
  return Object.assign(new Error(`No such file or directory: ${path}`), { code: "ENOENT" });
}

/**
 * An in-memory file tree with POSIX-like rules: writes need the parent
 * folder, rename replaces the target, a link is removed itself and never
 * followed. Every mutating call is recorded in `operations`.
 */
export class FakeFileStore implements FileStore {
  readonly nodes = new Map<string, Node>([["/", { kind: "dir", mtime: 0 }]]);
  readonly operations: string[] = [];
  clock = () => Date.now();
  /** Paths whose writes, renames, removals and listings fail. */
  readonly failing = new Set<string>();

  file(path: string, text: string, mtime = this.clock()): this {
    this.dir(parentOf(path), mtime);
    this.nodes.set(path, { kind: "file", bytes: new TextEncoder().encode(text), mtime });
    return this;
  }

  dir(path: string, mtime = this.clock()): this {
    const parts = path.split("/").filter(Boolean);
    let current = "";
    for (const part of parts) {
      current += `/${part}`;
      if (!this.nodes.has(current)) this.nodes.set(current, { kind: "dir", mtime });
    }
    const node = this.nodes.get(path);
    if (node?.kind === "dir") node.mtime = mtime;
    return this;
  }

  link(path: string, target: string, mtime = this.clock()): this {
    this.dir(parentOf(path));
    this.nodes.set(path, { kind: "link", target, mtime });
    return this;
  }

  text(path: string): string | undefined {
    const node = this.nodes.get(path);
    return node?.kind === "file" ? new TextDecoder().decode(node.bytes) : undefined;
  }

  bytes(path: string): Uint8Array | undefined {
    const node = this.nodes.get(path);
    return node?.kind === "file" ? node.bytes : undefined;
  }

  paths(): string[] {
    return [...this.nodes.keys()].sort();
  }

  private needParent(path: string): void {
    if (this.nodes.get(parentOf(path))?.kind !== "dir") throw missing(parentOf(path));
  }

  private touch(path: string): void {
    const node = this.nodes.get(parentOf(path));
    if (node) node.mtime = this.clock();
  }

  async exists(path: string) {
    path = folded(path);
    return this.nodes.has(path);
  }

  async readTextFile(path: string) {
    const text = this.text(path);
    if (text === undefined) throw missing(path);
    return text;
  }

  async readFile(path: string) {
    const node = this.nodes.get(path);
    if (node?.kind !== "file") throw missing(path);
    return node.bytes;
  }

  async writeTextFile(path: string, text: string) {
    this.operations.push(`write ${path}`);
    if (this.failing.has(path)) throw new Error(`write failed: ${path}`);
    this.needParent(path);
    this.nodes.set(path, { kind: "file", bytes: new TextEncoder().encode(text), mtime: this.clock() });
    this.touch(path);
  }

  async writeFile(path: string, data: Uint8Array, options?: { createNew?: boolean }) {
    this.operations.push(`write ${path}`);
    if (this.failing.has(path)) throw new Error(`write failed: ${path}`);
    this.needParent(path);
    if (options?.createNew && this.nodes.has(path)) throw new Error(`File exists: ${path}`);
    this.nodes.set(path, { kind: "file", bytes: new Uint8Array(data), mtime: this.clock() });
    this.touch(path);
  }

  async rename(from: string, to: string) {
    this.operations.push(`rename ${from} ${to}`);
    if (this.failing.has(to)) throw new Error(`rename failed: ${to}`);
    [from, to] = [folded(from), folded(to)];
    const node = this.nodes.get(from);
    if (!node) throw missing(from);
    this.needParent(to);
    // A folder moves with everything in it.
    const moved = [...this.nodes].filter(([key]) => key === from || key.startsWith(`${from}/`));
    for (const [key] of moved) this.nodes.delete(key);
    for (const [key, entry] of moved) this.nodes.set(to + key.slice(from.length), entry);
    this.touch(to);
  }

  async mkdir(path: string, options?: { recursive?: boolean }) {
    path = folded(path);
    this.operations.push(`mkdir ${path}`);
    if (!options?.recursive) this.needParent(path);
    this.dir(path, this.clock());
  }

  async remove(path: string, options?: { recursive?: boolean }) {
    path = folded(path);
    this.operations.push(`remove ${path}`);
    if (this.failing.has(path)) throw new Error(`remove failed: ${path}`);
    const node = this.nodes.get(path);
    if (!node) throw missing(path);
    const children = [...this.nodes.keys()].filter((key) => key.startsWith(`${path}/`));
    if (node.kind === "dir" && children.length > 0 && !options?.recursive) {
      throw new Error(`Directory not empty: ${path}`);
    }
    // Links inside are removed as links: their targets are never visited.
    for (const child of children) this.nodes.delete(child);
    this.nodes.delete(path);
  }

  async readDir(path: string): Promise<DirEntry[]> {
    path = folded(path);
    if (this.failing.has(path)) throw new Error(`read failed: ${path}`);
    if (this.nodes.get(path)?.kind !== "dir") throw missing(path);
    const prefix = path.endsWith("/") ? path : `${path}/`;
    return [...this.nodes.entries()]
      .filter(([key]) => key.startsWith(prefix) && !key.slice(prefix.length).includes("/"))
      .map(([key, node]) => ({
        name: nameOf(key),
        isDirectory: node.kind === "dir",
        isFile: node.kind === "file",
        isSymlink: node.kind === "link",
      }));
  }

  async lstat(path: string): Promise<PathInfo> {
    path = folded(path);
    const node = this.nodes.get(path);
    if (!node) throw missing(path);
    return {
      isDirectory: node.kind === "dir",
      isSymlink: node.kind === "link",
      mtime: new Date(node.mtime),
      size: node.kind === "file" ? node.bytes.length : 0,
    };
  }
}

export const APP_DATA = "/home/user/.local/share/TessivarByOrlenmoor";

/** A call of the native "edit_lang_file": the file and the lines to set in it. */
export interface LangFileEdit {
  path: string;
  edits: LangLineEdit[];
}

export interface FakeShell extends StoreShell {
  files: FakeFileStore;
  commands: Record<string, (args?: Record<string, unknown>) => unknown>;
  invoked: string[];
  /** The language files the native side was asked to edit; the fake leaves their bytes alone. */
  langEdits: LangFileEdit[];
}

/** The tree below `folder`, each folder's entries right after it. */
async function listTree(files: FakeFileStore, folder: string, relative = ""): Promise<DirEntry[]> {
  const listed: DirEntry[] = [];
  for (const entry of await files.readDir(relative ? `${folder}/${relative}` : folder)) {
    const name = relative ? `${relative}/${entry.name}` : entry.name;
    listed.push({ ...entry, name });
    if (entry.isDirectory && !entry.isSymlink) listed.push(...(await listTree(files, folder, name)));
  }
  return listed;
}

/** The lines of `text` that hold one of `needles`, each with its line end: what the native text reads hand over. */
export function linesContaining(text: string, needles: readonly string[]): string {
  return (text.match(/[^\n]*\n|[^\n]+$/g) ?? [])
    .filter((line) => needles.some((needle) => line.includes(needle)))
    .join("");
}

/** What the native "read_folder_texts" answers: each readable file below `folder`, its lines filtered by `linesWith`. */
async function folderTexts(
  files: FakeFileStore,
  args?: Record<string, unknown>,
): Promise<Record<string, string>> {
  const folder = String(args?.path).replace(/\/+$/, "");
  const needles = (args?.linesWith as string[] | undefined) ?? [];
  const texts: Record<string, string> = {};
  for (const name of args?.names as string[]) {
    const text = await files.readTextFile(`${folder}/${name}`).catch(() => null);
    if (text !== null) texts[name] = needles.length > 0 ? linesContaining(text, needles) : text;
  }
  return texts;
}

/** What the native "list_folder" answers for a tree that fits in one page. */
async function listFolderPage(files: FakeFileStore, folder: string) {
  const entries = await listTree(files, folder);
  const kind = (entry: DirEntry) =>
    entry.isSymlink ? "l" : entry.isDirectory ? "d" : entry.isFile ? "f" : "o";
  return {
    total: entries.length,
    names: entries.map((entry) => entry.name),
    kinds: entries.map(kind).join(""),
    next: null,
  };
}

/** A desktop shell over a fake file tree; commands answer from `commands`. */
export function fakeShell(commands: FakeShell["commands"] = {}): FakeShell {
  const files = new FakeFileStore().dir(APP_DATA);
  const shell: FakeShell = {
    files,
    commands: {
      list_folder: (args) => listFolderPage(files, String(args?.path).replace(/\/+$/, "")),
      read_folder_texts: (args) => folderTexts(files, args),
      edit_lang_file: (args) => {
        const edit = args as unknown as LangFileEdit;
        shell.langEdits.push(edit);
        return files.bytes(edit.path) !== undefined;
      },
      ...commands,
    },
    invoked: [],
    langEdits: [],
    isDesktopShell: () => true,
    appDataDir: async () => APP_DATA,
    invoke: async <T>(command: string, args?: Record<string, unknown>) => {
      shell.invoked.push(command);
      const answer = shell.commands[command];
      if (!answer) throw new Error(`unknown command ${command}`);
      return (await answer(args)) as T;
    },
    convertFileSrc: (path) => `asset://localhost${path}`,
    locale: async () => "en-US",
    downloadDir: () => shell.invoke<string>("plugin:path|resolve_directory", { directory: "Download" }),
    saveDialog: (options) => shell.invoke<string | null>("plugin:dialog|save", { options }),
  };
  return shell;
}
