import { beforeEach, describe, expect, it } from "vitest";
import { connectStoreShell } from "@/lib/ports";
import { fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import type { PackPart, Project } from "@/model/types";
import { keepPartsInProject } from "./packFile";

const BASE = "/data/Projects/p1";

const part = (file: PackPart["file"]): PackPart => ({ file }) as PackPart;

let shell: FakeShell;
const packed: Record<string, unknown>[] = [];

beforeEach(() => {
  packed.length = 0;
  shell = fakeShell({
    pack_archive_part: (args) => {
      if (String(args?.path).includes("gone")) throw new Error("cannot open /d/gone.zip");
      packed.push(args ?? {});
      return true;
    },
  });
  connectStoreShell(shell);
});

const call = <T>(command: string, args: Record<string, unknown>) => shell.invoke<T>(command, args);

describe("keepPartsInProject", () => {
  it("copies the parts still in the chosen archive into the project folder and leaves the others", async () => {
    const inFolder = {
      archivePath: `${BASE}/parts/addonPack-resourcePack.zip`,
      partPath: "",
      exclusions: [],
    };
    const bytes = new File([new Uint8Array([80, 75])], "pack.zip");
    const project = {
      paths: { basePath: BASE },
      worldPack: {
        world: part({
          archivePath: "/d/w.mcworld",
          partPath: "",
          exclusions: ["resource_packs/", "behavior_packs/"],
        }),
        behaviorPack: part({ archivePath: "/d/w.mcworld", partPath: "behavior_packs/bp/", exclusions: [] }),
      },
      addonPack: { behaviorPack: part(bytes), resourcePack: part(inFolder) },
      texturePack: part(null),
    } as unknown as Project;

    const kept = await keepPartsInProject(project, call);

    expect(packed).toEqual([
      {
        path: "/d/w.mcworld",
        partPath: "",
        exclusions: ["resource_packs/", "behavior_packs/"],
        targetPath: `${BASE}/parts/worldPack-world.zip`,
      },
      {
        path: "/d/w.mcworld",
        partPath: "behavior_packs/bp/",
        exclusions: [],
        targetPath: `${BASE}/parts/worldPack-behaviorPack.zip`,
      },
    ]);
    expect(kept.worldPack?.world.file).toEqual({
      archivePath: `${BASE}/parts/worldPack-world.zip`,
      partPath: "",
      exclusions: [],
    });
    expect(kept.addonPack?.behaviorPack.file).toBe(bytes);
    expect(kept.addonPack?.resourcePack.file).toBe(inFolder);
    expect(kept.texturePack?.file).toBeNull();
    // The project handed in is not changed: a failure leaves the store's project as it was.
    expect(project.worldPack?.world.file).toMatchObject({ archivePath: "/d/w.mcworld" });
  });

  it("rejects when a part can no longer be read, so the import stops", async () => {
    const project = {
      paths: { basePath: BASE },
      texturePack: part({ archivePath: "/d/gone.zip", partPath: "RP/", exclusions: [] }),
    } as unknown as Project;
    await expect(keepPartsInProject(project, call)).rejects.toThrow("cannot open /d/gone.zip");
  });
});
