import { describe, expect, it } from "vitest";
import { createDefaultTexturePack } from "@/model/defaults";
import type { Manifest, PackPart } from "@/model/types";
import { connectStoreShell } from "@/lib/ports";
import { must } from "@/test/must";
import { packageTexturePack } from "./texturePack";
import { bareProject, iconArt, OUT, writerRun, type WriterRun } from "./writerTesting";

const PACK = `${OUT}/Content/resource_packs/myPack`;

function texturePack(manifest: Partial<Manifest> = {}): PackPart {
  const pack = createDefaultTexturePack();
  pack.manifest = { ...pack.manifest, ...manifest };
  pack.manifest.header = {
    ...pack.manifest.header,
    name: "Header Name",
    description: "Header Desc",
  };
  // The default pack's empty version is refused; an imported one has its own.
  if (pack.manifest.header.version.length === 0) pack.manifest.header.version = [1, 0, 0];
  pack.texts = [
    { packTextLanguage: "fr_FR", packName: " Château ", packDescription: "", translations: [] },
    { packTextLanguage: "en_US.lang", packName: "", packDescription: "Desc", translations: [] },
  ];
  return pack;
}

function run(run: WriterRun, project: ReturnType<typeof bareProject> | null, unfinished = false) {
  return packageTexturePack(project, run.addError, run.addInfo, "myPack", run.setPackagingError, unfinished);
}

describe("packageTexturePack", () => {
  it("writes icon, manifest and texts and prunes the staging folder", async () => {
    const test = writerRun();
    test.shell.files.file(`${OUT}/stray.txt`, "x").dir(`${OUT}/Other`).file(`${OUT}/Content/keep.txt`, "k");
    const pack = texturePack({
      format_version: 1,
      header: { uuid: "", version: [1, 2, 3], min_engine_version: [1, 20, 0] },
      modules: [
        { type: "data", uuid: "", version: [1, 0, 0], description: "kept" },
        { type: "extra", uuid: "x", version: [2, 0, 0] },
        { type: "again", uuid: "x", version: [3, 0, 0] },
      ],
      capabilities: ["raytraced"],
      subpacks: [{ folder_name: "x64", name: "64x", memory_tier: 1 }],
      settings: [{ type: "label", text: "Resolution" }],
      unknown_member: { nested: [1, { deep: true }] },
    });
    pack.manifest.header.lock_template_options = false;
    const project = bareProject({ texturePack: pack });
    project.arts.textureIcon = iconArt([1, 2, 3]);

    expect(await run(test, project)).toEqual({ success: true });

    const [headerUuid, moduleUuid] = [pack.manifest.header.uuid, pack.manifest.modules[0].uuid];
    expect(headerUuid).not.toBe("");
    expect(moduleUuid).not.toBe(headerUuid);
    // The input's order and every member it had, the writer's own members set in their places.
    expect(test.shell.files.text(`${PACK}/manifest.json`)).toBe(
      JSON.stringify(
        {
          format_version: 2,
          header: {
            uuid: headerUuid,
            version: [1, 2, 3],
            min_engine_version: [1, 20, 0],
            name: "pack.name",
            description: "pack.description",
            lock_template_options: false,
          },
          modules: [
            { type: "resources", uuid: moduleUuid, version: [1, 0, 0], description: "kept" },
            { type: "extra", uuid: "x", version: [2, 0, 0] },
          ],
          dependencies: [],
          metadata: {},
          capabilities: ["raytraced"],
          subpacks: [{ folder_name: "x64", name: "64x", memory_tier: 1 }],
          settings: [{ type: "label", text: "Resolution" }],
          unknown_member: { nested: [1, { deep: true }] },
        },
        null,
        4,
      ),
    );
    expect([...must(test.shell.files.bytes(`${PACK}/pack_icon.png`))]).toEqual([1, 2, 3]);
    // The blank French description follows the default (English) text, not the header.
    expect(test.shell.files.text(`${PACK}/texts/fr_FR.lang`)).toBe(
      "pack.name=Château\npack.description=Desc",
    );
    expect(test.shell.files.text(`${PACK}/texts/en_US.lang`)).toBe(
      "pack.name=Header Name\npack.description=Desc",
    );
    expect(test.shell.files.text(`${PACK}/texts/languages.json`)).toBe('[\n    "fr_FR",\n    "en_US"\n]');
    expect(pack.texts[1].packName).toBe("Header Name");

    const top = (await test.shell.files.readDir(OUT)).map((entry) => entry.name).sort();
    expect(top).toEqual(["Content", "Marketing Art", "Store Art"]);
    expect(test.shell.files.text(`${OUT}/Content/keep.txt`)).toBe("k");
    expect(test.errors).toEqual([]);
    expect(test.flagged).toEqual([]);
  });

  it("moves an imported pack staged under its source name into the folder it writes", async () => {
    const test = writerRun();
    const staged = `${OUT}/Content/resource_packs/Glow Pack`;
    test.shell.files
      .file(`${staged}/textures/blocks/stone.png`, "stone")
      .file(`${staged}/manifest.json`, "{}")
      .file(`${PACK}/manifest.json`, "from an earlier run");
    const pack = texturePack();
    pack.filePath = "Content/resource_packs/Glow Pack/";
    const project = bareProject({ texturePack: pack });

    expect(await run(test, project, true)).toEqual({ success: true });
    expect(test.shell.files.text(`${PACK}/textures/blocks/stone.png`)).toBe("stone");
    expect(test.json(`${PACK}/manifest.json`)).toMatchObject({ header: { name: "pack.name" } });
    expect(test.shell.files.text(`${PACK}/texts/en_US.lang`)).toBeDefined();
    const packs = (await test.shell.files.readDir(`${OUT}/Content/resource_packs`)).map((e) => e.name);
    expect(packs).toEqual(["myPack"]);
    expect(pack.filePath).toBe("Content/resource_packs/myPack/");

    // Packaging again finds the pack where the first run left it.
    expect(await run(test, project, true)).toEqual({ success: true });
    expect(test.shell.files.text(`${PACK}/textures/blocks/stone.png`)).toBe("stone");
    expect(test.errors).toEqual([]);
  });

  it("keeps a half-empty uuid pair and a format version above 1", async () => {
    const test = writerRun();
    const pack = texturePack({ format_version: 3 });
    pack.manifest.modules[0].uuid = "module-uuid";
    await run(test, bareProject({ texturePack: pack }), true);
    expect(test.json(`${PACK}/manifest.json`)).toMatchObject({
      header: { uuid: "" },
      modules: [{ uuid: "module-uuid" }],
      format_version: 3,
    });
    expect(pack.manifest.header.uuid).toBe("");
  });

  it("reports a missing icon only for a finished package", async () => {
    for (const unfinished of [false, true]) {
      const test = writerRun();
      const result = await run(test, bareProject({ texturePack: texturePack() }), unfinished);
      expect(result.success).toBe(true);
      expect(test.errors).toEqual(
        unfinished ? [] : [["[saveIcon] [packageTexturePack] → Failed to save the Texture Icon"]],
      );
      expect(test.flagged).toEqual(unfinished ? [] : [true]);
      expect(test.shell.files.nodes.has(`${PACK}/pack_icon.png`)).toBe(false);
    }
  });

  it("keeps the imported pack's own icon when the project has none", async () => {
    const test = writerRun();
    test.shell.files.file(`${PACK}/pack_icon.png`, "own icon");
    expect(await run(test, bareProject({ texturePack: texturePack() }))).toEqual({ success: true });
    expect(test.shell.files.text(`${PACK}/pack_icon.png`)).toBe("own icon");
    expect([test.errors, test.flagged]).toEqual([[], []]);
  });

  it("stops at a manifest that cannot be written unless unfinished; both raise the flag", async () => {
    const finished = writerRun();
    finished.shell.files.failing.add(`${PACK}/manifest.json`);
    expect(await run(finished, bareProject({ texturePack: texturePack() }))).toEqual({
      success: false,
      message: "pack.errors.packaging.failedToSaveSkinManifestJSON",
    });
    expect(finished.errors.map(([message]) => message)).toContain(
      "[saveManifest] [packageTexturePack] → Failed to save TexturePack manifest JSON | ",
    );
    expect(finished.shell.files.nodes.has(`${PACK}/texts/languages.json`)).toBe(false);
    expect(finished.flagged).toContain(true);

    const unfinished = writerRun();
    unfinished.shell.files.failing.add(`${PACK}/manifest.json`);
    expect(await run(unfinished, bareProject({ texturePack: texturePack() }), true)).toEqual({
      success: true,
    });
    expect(unfinished.errors.map(([message]) => message)).toEqual([
      "[saveManifest] [packageTexturePack] → Failed to save TexturePack manifest JSON | ",
    ]);
    expect(unfinished.flagged).toEqual([true]);
    expect(unfinished.shell.files.text(`${PACK}/texts/languages.json`)).toBeDefined();
  });

  it("lists a language whose file failed and goes on, raising the flag", async () => {
    const test = writerRun();
    test.shell.files.failing.add(`${PACK}/texts/fr_FR.lang`);
    const project = bareProject({ texturePack: texturePack() });
    project.arts.textureIcon = iconArt([9]);
    expect((await run(test, project)).success).toBe(true);
    expect(test.errors.map(([message]) => message)).toEqual([
      "[saveLang] [packageTexturePack] → Failed to save texture pack language file | ",
    ]);
    expect(test.flagged).toEqual([true]);
    expect(test.json(`${PACK}/texts/languages.json`)).toEqual(["fr_FR", "en_US"]);
  });

  it("writes nothing without a texture pack or outside the desktop shell", async () => {
    const test = writerRun();
    const failure = { success: false, message: "Project or Texture Pack is null" };
    expect(await run(test, bareProject())).toEqual(failure);
    expect(await run(test, null)).toEqual(failure);
    connectStoreShell({ isDesktopShell: () => false });
    expect(await run(test, bareProject({ texturePack: texturePack() }))).toEqual(failure);
    expect(test.shell.files.nodes.has(OUT)).toBe(false);
    expect(test.errors).toEqual(
      Array(3).fill(["[packaging] [packageTexturePack] → Project or Texture Pack is null"]),
    );
  });

  it("refuses a pack name that is not a plain folder name", async () => {
    const test = writerRun();
    const project = bareProject({ texturePack: texturePack() });
    await expect(
      packageTexturePack(project, test.addError, test.addInfo, "..", test.setPackagingError),
    ).rejects.toThrow(/not a plain name/);
  });
});
