import { describe, expect, it } from "vitest";
import { FakeFileStore } from "@/lib/testing/fakeShell";
import { leaveOutForeignContent } from "./foreignContent";

const OUT = "/data/Projects/p/out";

/** Every file left below the staging folder, relative to it. */
const filesLeft = (files: FakeFileStore) =>
  [...files.nodes.entries()]
    .filter(([path, node]) => path.startsWith(`${OUT}/`) && node.kind === "file")
    .map(([path]) => path.slice(OUT.length + 1))
    .sort();

describe("leaveOutForeignContent", () => {
  it("keeps the packs and the world's files and leaves out a repository's tooling", async () => {
    const files = new FakeFileStore();
    const kept = [
      "Content/behavior_packs/BP/manifest.json",
      "Content/behavior_packs/BP/scripts/main.js",
      "Content/behavior_packs/BP/package.json",
      "Content/resource_packs/RP/manifest.json",
      "Content/resource_packs/RP/textures/a.png",
      "Content/world_template/manifest.json",
      "Content/world_template/level.dat",
      "Content/world_template/db/CURRENT",
      "Content/world_template/world_behavior_packs.json",
      "Content/world_template/behavior_packs/W/manifest.json",
      "Marketing Art/key.jpg",
    ];
    const foreign = [
      "Content/package.json",
      "Content/tsconfig.json",
      "Content/scripts/main.ts",
      "Content/LICENSE",
      "Content/README.md",
      "Content/.gitignore",
      "Content/behavior_packs/notes.txt",
      "Content/behavior_packs/no-manifest/x.json",
      "Content/world_template/package.json",
      "Content/world_template/eslint.config.mjs",
      "Content/world_template/crowdin.yml",
      "Content/world_template/tools/build.py",
      "Content/world_template/scripts/main.ts",
      "Content/world_template/resource_packs/stray.txt",
    ];
    for (const path of [...kept, ...foreign]) files.file(`${OUT}/${path}`, "x");

    const { removed, packContent } = await leaveOutForeignContent(files, OUT, () => undefined);

    expect(filesLeft(files)).toEqual([...kept].sort());
    expect(removed).toEqual(
      expect.arrayContaining(["Content/scripts", "Content/world_template/tools", "Content/package.json"]),
    );
    expect(packContent).toEqual([]);
  });

  it.each([
    ["a folder of Content", "Content/packs/Behaviour"],
    ["a folder of a kind folder", "Content/behavior_packs/packs/Behaviour"],
    ["a world's tooling folder", "Content/world_template/scripts/Behaviour"],
  ])("never removes pack files staged in %s, and names them", async (_case, pack) => {
    const files = new FakeFileStore();
    const packFiles = [`${pack}/manifest.json`, `${pack}/entities/golem.json`, `${pack}/scripts/main.js`];
    for (const path of [...packFiles, "Content/package.json"]) files.file(`${OUT}/${path}`, "x");
    const { removed, packContent } = await leaveOutForeignContent(files, OUT, () => undefined);
    const top = pack
      .split("/")
      .slice(0, pack.startsWith("Content/packs") ? 2 : 3)
      .join("/");
    expect(packContent).toEqual([top]);
    expect(removed).toEqual(["Content/package.json"]);
    expect(filesLeft(files)).toEqual([...packFiles].sort());
  });

  it("keeps a pack staged straight into its kind folder", async () => {
    const files = new FakeFileStore();
    const pack = ["Content/resource_packs/manifest.json", "Content/resource_packs/textures/a.png"];
    for (const path of pack) files.file(`${OUT}/${path}`, "x");
    expect(await leaveOutForeignContent(files, OUT, () => undefined)).toEqual({
      removed: [],
      packContent: [],
    });
    expect(filesLeft(files)).toEqual(pack);
  });

  it("reports an entry it cannot remove and goes on", async () => {
    const files = new FakeFileStore();
    files.file(`${OUT}/Content/a.md`, "x").file(`${OUT}/Content/b.md`, "x");
    files.failing.add(`${OUT}/Content/a.md`);
    const failed: string[] = [];
    const { removed } = await leaveOutForeignContent(files, OUT, (entry) => failed.push(entry));
    expect(removed).toEqual(["Content/b.md"]);
    expect(failed).toEqual(["Content/a.md"]);
  });
});
