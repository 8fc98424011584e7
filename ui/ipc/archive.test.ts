import { describe, expect, it } from "vitest";
import { listArchive, listFolder, type CommandInvoker } from "./archive";

interface Call {
  command: string;
  args: Record<string, unknown>;
}

/**
 * Answers a listing the way the native side does, `size` names a page, each
 * page naming the next by a cursor; `fail` rejects the page at that name.
 */
function pagedInvoker(
  names: string[],
  column: { kinds: string } | { sizes: number[] },
  size: number,
  fail?: number,
): { call: CommandInvoker; calls: Call[] } {
  const calls: Call[] = [];
  const call = async <T>(command: string, args: Record<string, unknown>): Promise<T> => {
    calls.push({ command, args });
    const from = typeof args.cursor === "string" ? Number(args.cursor.split(":")[1]) : 0;
    if (from === fail) throw new Error("the listing of /p is no longer held; list it again");
    const end = Math.min(from + size, names.length);
    const page = {
      total: names.length,
      names: names.slice(from, end),
      ...("kinds" in column
        ? { kinds: column.kinds.slice(from, end) }
        : { sizes: column.sizes.slice(from, end) }),
      next: end < names.length ? `7:${end}` : null,
    };
    return page as T;
  };
  return { call, calls };
}

describe("the paged listings", () => {
  it("joins a folder's pages in order and reads each name's kind", async () => {
    const names = ["bp", "bp/manifest.json", "bp/link", "bp/pipe", "z.png"];
    const { call, calls } = pagedInvoker(names, { kinds: "dflof" }, 2);
    const entries = await listFolder("/p", call);
    expect(entries).toEqual([
      { name: "bp", isDirectory: true, isFile: false, isSymlink: false },
      { name: "bp/manifest.json", isDirectory: false, isFile: true, isSymlink: false },
      { name: "bp/link", isDirectory: false, isFile: false, isSymlink: true },
      { name: "bp/pipe", isDirectory: false, isFile: false, isSymlink: false },
      { name: "z.png", isDirectory: false, isFile: true, isSymlink: false },
    ]);
    expect(calls).toEqual([
      { command: "list_folder", args: { path: "/p" } },
      { command: "list_folder", args: { path: "/p", cursor: "7:2" } },
      { command: "list_folder", args: { path: "/p", cursor: "7:4" } },
    ]);
  });

  it("joins an archive's pages, each name with its size", async () => {
    const names = ["a/", "a/manifest.json", "a/b.png"];
    const { call, calls } = pagedInvoker(names, { sizes: [0, 12, 3000] }, 1);
    await expect(listArchive("/p.zip", call)).resolves.toEqual({ names, sizes: [0, 12, 3000] });
    expect(calls.map((c) => c.args.cursor)).toEqual([undefined, "7:1", "7:2"]);
    // A listing of one page is one call.
    const single = pagedInvoker(names, { sizes: [0, 12, 3000] }, 10);
    await expect(listArchive("/p.zip", single.call)).resolves.toEqual({ names, sizes: [0, 12, 3000] });
    expect(single.calls).toHaveLength(1);
  });

  it("rejects with the native text when a later page fails, and asks for no more", async () => {
    const names = ["a", "b", "c", "d", "e", "f"];
    const { call, calls } = pagedInvoker(names, { kinds: "ffffff" }, 2, 2);
    await expect(listFolder("/p", call)).rejects.toThrow(
      "the listing of /p is no longer held; list it again",
    );
    expect(calls).toHaveLength(2);
  });
});
