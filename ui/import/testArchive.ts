// Test fixture: archives held in memory, answered through the native archive
// commands as the program answers them for an archive on disk.
import type { CommandInvoker } from "@/ipc/archive";
import { buildZip, ZipArchive, type ZipInput } from "@/lib/zip";
import { linesContaining } from "@/lib/testing/fakeShell";
import type { ArchivePart } from "@/model/types";
import { NativeArchive } from "./nativeArchive";

/** The bytes of an archive of the given entries, in their order. */
export const zipOf = (entries: Record<string, string | Uint8Array>): Uint8Array =>
  buildZip(Object.entries(entries).map(([name, data]): ZipInput => ({ name, data })));

/**
 * The answer of an archive command over the archive `bytesOf(path)` gives
 * (for "pack_archive_part", the bytes the native side writes to its target);
 * undefined for any other command. Rejects like the native side for bytes
 * that are no archive.
 */
export function answerArchiveCommand(
  command: string,
  args: Record<string, unknown>,
  bytesOf: (path: string) => Uint8Array,
): unknown {
  const open = () => ZipArchive.open(bytesOf(args.path as string));
  switch (command) {
    case "list_archive": {
      const { names } = open();
      return { total: names.length, names: [...names], sizes: names.map(() => 0), next: null };
    }
    case "read_archive_texts": {
      const archive = open();
      const texts: Record<string, string> = {};
      const needles = (args.linesWith as string[] | undefined) ?? [];
      for (const name of args.names as string[]) {
        const text = name.endsWith("/") ? null : archive.readText(name);
        if (text !== null) texts[name] = needles.length > 0 ? linesContaining(text, needles) : text;
      }
      return texts;
    }
    case "pack_archive_part": {
      const archive = open();
      const partPath = args.partPath as string;
      const exclusions = (args.exclusions as string[] | undefined) ?? [];
      const selected = (name: string) =>
        name.startsWith(partPath) && name !== partPath && !exclusions.some((part) => name.includes(part));
      const contents = archive.readWhere((name) => selected(name) && !name.endsWith("/"));
      return buildZip(
        archive.names
          .filter(selected)
          .map((name) => ({ name: name.slice(partPath.length), data: contents.get(name) })),
      );
    }
    default:
      return undefined;
  }
}

/** An invoker answering the archive commands from in-memory archives, path to bytes. */
export function archiveInvoker(files: Record<string, Uint8Array>): CommandInvoker {
  return async <T>(command: string, args: Record<string, unknown>) => {
    const answer = answerArchiveCommand(command, args, (path) => {
      const bytes = files[path];
      if (!bytes) throw new Error(`cannot open ${path}: No such file or directory`);
      return bytes;
    });
    if (answer === undefined) throw new Error(`unexpected ${command}`);
    return answer as T;
  };
}

const openedBytes = new WeakMap<NativeArchive, Uint8Array>();

/** An opened archive of the given bytes, as if it lay at `path`. */
export async function openArchive(bytes: Uint8Array, path = "/home/u/pack.zip"): Promise<NativeArchive> {
  const archive = await NativeArchive.open(path, archiveInvoker({ [path]: bytes }));
  openedBytes.set(archive, bytes);
  return archive;
}

/** The archive the native side packs for `part` from the opened test archive it refers to. */
export function packedPart(archive: NativeArchive, part: ArchivePart): Uint8Array {
  const bytes = openedBytes.get(archive);
  if (!bytes || part.archivePath !== archive.path) throw new Error(`${part.archivePath} is not this archive`);
  return answerArchiveCommand("pack_archive_part", { ...part }, () => bytes) as Uint8Array;
}

/** An opened archive of the given entries, in their order. */
export function archiveOf(entries: Record<string, string | Uint8Array>): Promise<NativeArchive> {
  return openArchive(zipOf(entries));
}
