import { describe, expect, it } from "vitest";
import { FakeFileStore } from "@/lib/testing/fakeShell";
import { flushWrites, writeFileAtomic } from "./atomicWrite";

const PATH = "/data/settings.json";

/** Delays every call a little, the first ones longest, so overlapping writes would interleave. */
function slowStore(): FakeFileStore {
  const files = new FakeFileStore().dir("/data");
  let delay = 20;
  for (const name of ["writeTextFile", "rename"] as const) {
    const original = files[name].bind(files) as (a: string, b: string) => Promise<void>;
    files[name] = (async (a: string, b: string) => {
      await new Promise((resolve) => setTimeout(resolve, (delay = Math.max(0, delay - 5))));
      return original(a, b);
    }) as never;
  }
  return files;
}

describe("writeFileAtomic", () => {
  it("writes a temporary file beside the target and renames it over", async () => {
    const files = new FakeFileStore().file(PATH, "old");
    await writeFileAtomic(files, PATH, "new");
    expect(files.text(PATH)).toBe("new");
    const [write, rename] = files.operations;
    const temp = write.slice("write ".length);
    expect(temp).toMatch(/^\/data\/\.tessivar-[0-9a-f]{16}-\d+\.tmp$/);
    expect(rename).toBe(`rename ${temp} ${PATH}`);
    expect(files.paths().filter((path) => path.endsWith(".tmp"))).toEqual([]);
  });

  it("lands quick successive writes in call order", async () => {
    const files = slowStore();
    const writes = ["1", "2", "3"].map((text) => writeFileAtomic(files, PATH, text));
    await Promise.all(writes);
    expect(files.text(PATH)).toBe("3");
    const kinds = files.operations.map((operation) => operation.split(" ")[0]);
    expect(kinds).toEqual(["write", "rename", "write", "rename", "write", "rename"]);
  });

  it("keeps the old file when the write fails, and later writes still run", async () => {
    const files = new FakeFileStore().file(PATH, "old");
    files.failing.add(PATH);
    await expect(writeFileAtomic(files, PATH, "lost")).rejects.toThrow("rename failed");
    expect(files.text(PATH)).toBe("old");
    expect(files.paths().filter((path) => path.endsWith(".tmp"))).toEqual([]);
    files.failing.clear();
    await writeFileAtomic(files, PATH, "next");
    await flushWrites();
    expect(files.text(PATH)).toBe("next");
  });
});
