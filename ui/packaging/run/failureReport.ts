// What a failed packaging run tells the creator: which file of which pack
// could not be written and why, in words; the full log lines stay in the
// build log and the log file.
import { errorText } from "@/lib/error/RunError";
import type { FileStore, StoreShell } from "@/lib/ports";
import { InvalidVersionError } from "@/packaging/writers/manifestVersions";

/** One file operation of the run that failed. */
export interface FileFailure {
  operation: "write" | "folder" | "rename" | "remove" | "read";
  path: string;
  /** The system's reason, e.g. "Is a directory", or the whole error text when it names none. */
  reason: string;
}

/** One line of the failure view; every text is a key of the dictionaries but `file`, `detail` and `reason`. */
export interface PackagingProblem {
  /** The part the file belongs to: a type key such as "common.bp", or "pack.failure.package". */
  pack: string;
  /** Key of the sentence: "pack.failure.write", ..., or "pack.failure.other". */
  what: string;
  /** The file inside the package, relative to its top. */
  file?: string;
  /** Key of a reason the program knows, else absent. */
  reasonKey?: string;
  /** The reason or the step's own words when no key fits. */
  reason?: string;
}

/**
 * The system's reason in a failure's text: what follows the path, or the last
 * part when the text names the file otherwise (the native side resolves links
 * in a path), else the whole text.
 */
function reasonAfter(text: string, path: string): string {
  const at = text.indexOf(`${path}: `);
  if (at >= 0) return text.slice(at + path.length + 2);
  const last = text.slice(text.lastIndexOf(": ") + 2);
  return REASONS[last.trim().toLowerCase()] ? last : text;
}

/**
 * The file store with every failed call recorded before the failure goes on
 * to its caller as it was.
 */
export function recordingFileFailures(files: FileStore, record: (failure: FileFailure) => void): FileStore {
  const watched =
    <A extends unknown[], R>(operation: FileFailure["operation"], call: (...args: A) => Promise<R>) =>
    async (...args: A): Promise<R> => {
      try {
        return await call(...args);
      } catch (error) {
        const path = String(operation === "rename" ? args[1] : args[0]);
        record({ operation, path, reason: reasonAfter(errorText(error), path) });
        throw error;
      }
    };
  // Every method named, bound: a store may keep its methods on a prototype.
  return {
    exists: files.exists.bind(files),
    readDir: files.readDir.bind(files),
    lstat: files.lstat.bind(files),
    writeTextFile: watched("write", files.writeTextFile.bind(files)),
    writeFile: watched("write", files.writeFile.bind(files)),
    mkdir: watched("folder", files.mkdir.bind(files)),
    rename: watched("rename", files.rename.bind(files)),
    remove: watched("remove", files.remove.bind(files)),
    readTextFile: watched("read", files.readTextFile.bind(files)),
    readFile: watched("read", files.readFile.bind(files)),
  };
}

/** Native commands that write one file or folder, the argument naming it, and fail as that write. */
const FILE_COMMANDS: Readonly<Record<string, { operation: FileFailure["operation"]; path: string }>> = {
  edit_lang_file: { operation: "write", path: "path" },
  package_pack: { operation: "write", path: "finalFilePath" },
  decompress_zip_file: { operation: "write", path: "fileTargetPath" },
};

/** `invoke` with the failures of the commands that write a file recorded as that file's. */
export function recordingCommandFailures(
  invoke: StoreShell["invoke"],
  record: (failure: FileFailure) => void,
): StoreShell["invoke"] {
  return async <T>(command: string, args?: Record<string, unknown>): Promise<T> => {
    try {
      return await invoke<T>(command, args);
    } catch (error) {
      const written = FILE_COMMANDS[command];
      const path = written && args?.[written.path];
      if (written && typeof path === "string") {
        record({ operation: written.operation, path, reason: reasonAfter(errorText(error), path) });
      }
      throw error;
    }
  };
}

// The system's words (strerror) for the failures a creator can do something about.
const REASONS: Readonly<Record<string, string>> = {
  "is a directory": "pack.failure.reasons.folderInTheWay",
  // A rename or removal that meets a folder holding files.
  "directory not empty": "pack.failure.reasons.folderInTheWay",
  "not a directory": "pack.failure.reasons.fileInTheWay",
  "permission denied": "pack.failure.reasons.notAllowed",
  "operation not permitted": "pack.failure.reasons.notAllowed",
  "no space left on device": "pack.failure.reasons.diskFull",
  "disk quota exceeded": "pack.failure.reasons.diskFull",
  "read-only file system": "pack.failure.reasons.readOnly",
  "no such file or directory": "pack.failure.reasons.missing",
  "file exists": "pack.failure.reasons.exists",
};

function reasonOf(reason: string): Pick<PackagingProblem, "reasonKey" | "reason"> {
  // A command's reason may name its step first ("write: No space left on device").
  const systems = reason.slice(reason.lastIndexOf(": ") + 1);
  const key = REASONS[reason.trim().toLowerCase()] ?? REASONS[systems.trim().toLowerCase()];
  return key ? { reasonKey: key } : { reason };
}

/** `path` relative to the staging folder, or undefined when it lies elsewhere. */
function insidePackage(path: string, staging: string): string | undefined {
  const root = staging.endsWith("/") ? staging : `${staging}/`;
  return path.startsWith(root) ? path.slice(root.length) : undefined;
}

/** The part a file of the package belongs to, by the folder it lies in. */
export function packOfFile(file: string): string {
  const [top, kind, inner] = file.split("/");
  if (top === "Marketing Art" || top === "Store Art") return "pack.failure.art";
  if (top !== "Content") return "pack.failure.package";
  if (kind === "skin_pack") return "home.skinPack";
  const pack = kind === "world_template" ? inner : kind;
  if (pack === "behavior_packs") return "common.bp";
  if (pack === "resource_packs") return "common.rp";
  return kind === "world_template" ? "common.worldPack" : "pack.failure.package";
}

export function describeFileFailure(failure: FileFailure, staging: string): PackagingProblem {
  const file = insidePackage(failure.path, staging);
  const root = staging.endsWith("/") ? staging : `${staging}/`;
  return {
    pack: file === undefined ? "pack.failure.package" : packOfFile(file),
    what: `pack.failure.${failure.operation}`,
    file: file ?? failure.path,
    // Words of the system's own that name a file name it inside the package.
    ...reasonOf(staging ? failure.reason.replaceAll(root, "") : failure.reason),
  };
}

/**
 * The failures without a removal that a later call on the same file tells
 * better: a writer clears a file's place before writing it, and a folder in
 * the way fails both.
 */
function withoutClearingFailures(failures: readonly RecordedFailure[]): RecordedFailure[] {
  return failures.filter(
    ({ failure }, index) =>
      failure.operation !== "remove" ||
      !failures.slice(index + 1).some((later) => later.failure.path === failure.path),
  );
}

const VERSION_PARTS: readonly [string, string][] = [
  ["world ", "common.worldPack"],
  ["behavior pack ", "common.bp"],
  ["resource pack ", "common.rp"],
];

function versionProblem(error: InvalidVersionError): PackagingProblem {
  const [prefix, pack] = VERSION_PARTS.find(([start]) => error.field.startsWith(start)) ?? ["", ""];
  return {
    pack: pack || "pack.failure.package",
    what: "pack.failure.version",
    file: "manifest.json",
    reason: `${error.field.slice(prefix.length)} = ${JSON.stringify(error.value) ?? String(error.value)}`,
  };
}

/** The first invalid version in an error and its causes. */
function invalidVersionIn(error: unknown): InvalidVersionError | undefined {
  for (let cause = error; cause instanceof Error; cause = cause.cause) {
    if (cause instanceof InvalidVersionError) return cause;
  }
  return undefined;
}

/**
 * A build-log error line that no failed file operation explains, in its own
 * words: without its level and tags, the staging folder's path, or a stack.
 */
export function describeLogLine(line: string, staging: string): PackagingProblem {
  const [first = ""] = line.split("\n");
  const writer = Object.keys(WRITER_PARTS).find((name) => first.includes(`[${name}]`));
  const words = first
    .replace(/^(\[[^\]]*\]\s*)+(→\s*)?/, "")
    .replace(/\s*\|.*$/, "")
    .replace(/\s*\{$/, "")
    // The driver's wrapper of a writer's error says nothing of its own.
    .replace(/^Found Unknown Error while packaging$/, "")
    .trim();
  const inner = /"message": "((?:[^"\\]|\\.)*)"/.exec(line)?.[1]?.replaceAll('\\"', '"');
  const root = staging.endsWith("/") ? staging : `${staging}/`;
  const text = [words, inner].filter(Boolean).join(": ").replaceAll(root, "");
  return {
    pack: writer ? WRITER_PARTS[writer] : "pack.failure.package",
    what: "pack.failure.other",
    reason: text,
  };
}

/** The part each writer's log lines are about, by the writer's tag. */
const WRITER_PARTS: Readonly<Record<string, string>> = {
  packageSkinPack: "home.skinPack",
  packageWorldPack: "common.worldPack",
  packageDynamicWorldPack: "common.worldPack",
  packageTexturePack: "home.texturePack",
};

/** The error that ended a run, when no line of the log told of it. */
export function describeStop(error: unknown, staging: string): PackagingProblem {
  const version = invalidVersionIn(error);
  if (version) return versionProblem(version);
  const texts: string[] = [];
  for (
    let cause: unknown = error;
    cause !== undefined;
    cause = cause instanceof Error ? cause.cause : undefined
  ) {
    texts.push(errorText(cause));
  }
  const root = staging.endsWith("/") ? staging : `${staging}/`;
  return {
    pack: "pack.failure.package",
    what: "pack.failure.other",
    reason: texts.join(": ").replaceAll(root, ""),
  };
}

/** The same line once, in the order first seen. */
export function distinctProblems(problems: readonly PackagingProblem[]): PackagingProblem[] {
  const seen = new Set<string>();
  return problems.filter((problem) => {
    const key = JSON.stringify(problem);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** A failed file operation and the length of the build log when it failed. */
export interface RecordedFailure {
  failure: FileFailure;
  at: number;
}

/**
 * The failure view's lines of a run: each error line of the build log told
 * by the failed file operations just before it (which file, why) or, when
 * none failed, in its own words; a run stopped by a version that is not three
 * integers says which one.
 */
export function packagingProblems(
  logs: readonly { type: string; message: string }[],
  recorded: readonly RecordedFailure[],
  stopped: unknown,
  staging: string,
): PackagingProblem[] {
  const fromFiles = (list: readonly RecordedFailure[]) =>
    list.map(({ failure }) => describeFileFailure(failure, staging));
  const failures = withoutClearingFailures(recorded);
  const version = invalidVersionIn(stopped);
  if (version) return distinctProblems([versionProblem(version), ...fromFiles(failures)]);
  const problems: PackagingProblem[] = [];
  let lastError = -1;
  logs.forEach((log, index) => {
    if (log.type !== "ERROR") return;
    // The run's closing line repeats what stopped it, once something else has told it.
    if (problems.length > 0 && log.message.includes("[packaging] [packageProject] →")) return;
    const explaining = failures.filter(({ at }) => at > lastError && at <= index);
    problems.push(
      ...(explaining.length > 0 ? fromFiles(explaining) : [describeLogLine(log.message, staging)]),
    );
    lastError = index;
  });
  problems.push(...fromFiles(failures.filter(({ at }) => at > lastError)));
  if (problems.length === 0 && stopped !== undefined) problems.push(describeStop(stopped, staging));
  return distinctProblems(problems);
}
