import { describe, expect, it } from "vitest";
import { createDefaultAddonPack } from "@/model/defaults";
import type { AddonPack, PackAnalysis, Project } from "@/model/types";
import { packageAddonPack } from "./addonPack";
import { bareProject, iconArt, OUT, writerRun, type WriterRun } from "./writerTesting";

const RP = `${OUT}/Content/resource_packs/MyRP`;
const BP = `${OUT}/Content/behavior_packs/MyBP`;
const ANALYSIS = {} as PackAnalysis;

function addon(): AddonPack {
  const pack = createDefaultAddonPack();
  pack.resourcePack.folderName = "MyRP";
  pack.behaviorPack.folderName = "MyBP";
  pack.resourcePack.file = new File([new Uint8Array([80, 75])], "pack.zip");
  pack.behaviorPack.file = new File([new Uint8Array([80, 75])], "pack.zip");
  for (const part of [pack.resourcePack, pack.behaviorPack]) {
    part.manifest.header = { ...part.manifest.header, name: "Name", description: "Desc", version: [1, 0, 0] };
    part.manifest.modules[0].version = "1.0.0" as unknown as number[];
    part.texts = [{ packTextLanguage: "en_US", packName: "", packDescription: "", translations: [] }];
  }
  return pack;
}

function project(addonPack: Partial<AddonPack> | null = addon()): Project {
  const result = bareProject({ addonPack: addonPack as AddonPack, packAnalysis: ANALYSIS });
  result.arts.resourcePackIcon = iconArt([1]);
  result.arts.behaviorPackIcon = iconArt([2]);
  return result;
}

function run(test: WriterRun, target: Project | null, unfinished = false) {
  return packageAddonPack(
    target,
    test.setPackagingError,
    target?.arts.resourcePackIcon ?? null,
    target?.arts.behaviorPackIcon ?? null,
    test.addError,
    test.addInfo,
    unfinished,
  );
}

describe("packageAddonPack", () => {
  it("extracts both packs and writes their manifests with every member the input had", async () => {
    const extracted: unknown[] = [];
    const test = writerRun({ decompress_zip_file: (args) => extracted.push(args) > 0 });
    const target = project();
    const pack = target.addonPack as AddonPack;
    Object.assign(pack.resourcePack.manifest, {
      custom: 1,
      capabilities: ["pbr"],
      subpacks: [{ folder_name: "hi" }],
    });
    pack.resourcePack.manifest.header.pack_scope = "world";
    pack.resourcePack.manifest.header.unknown_flag = { deep: [1] };
    pack.resourcePack.manifest.modules[0].description = "module note";
    pack.resourcePack.manifest.metadata = { url: "u", extra: "kept", authors: ["Ann"] };
    pack.behaviorPack.manifest.metadata = {
      extra: "kept",
      license: "MIT",
      generated_with: { tool: ["1.0"] },
    };
    Object.assign(pack.behaviorPack.manifest, { capabilities: ["script_eval"] });
    pack.behaviorPack.manifest.modules.push({
      type: "script",
      language: "javascript",
      entry: "scripts/main.js",
      uuid: "s",
      version: [1, 0, 0],
    });
    pack.behaviorPack.manifest.dependencies = [{ module_name: "@minecraft/server", version: "2.0.0-beta" }];

    expect(await run(test, target)).toEqual({ success: true });

    expect(extracted).toEqual([
      { filePath: `${RP}/pack.zip`, fileTargetPath: `${RP}/`, deleteFile: true },
      { filePath: `${BP}/pack.zip`, fileTargetPath: `${BP}/`, deleteFile: true },
    ]);
    const rp = pack.resourcePack.manifest;
    const bp = pack.behaviorPack.manifest;
    expect(test.shell.files.text(`${RP}/manifest.json`)).toBe(
      JSON.stringify(
        {
          format_version: 2,
          header: {
            name: "Name",
            description: "Desc",
            version: [1, 0, 0],
            uuid: rp.header.uuid,
            min_engine_version: [1, 20, 0],
            pack_scope: "world",
            unknown_flag: { deep: [1] },
          },
          modules: [
            { type: "resources", uuid: rp.modules[0].uuid, version: [1, 0, 0], description: "module note" },
          ],
          dependencies: [{ uuid: bp.header.uuid, version: [1, 0, 0] }],
          metadata: { url: "u", extra: "kept", authors: ["Ann"], product_type: "addon" },
          custom: 1,
          capabilities: ["pbr"],
          subpacks: [{ folder_name: "hi" }],
        },
        null,
        4,
      ),
    );
    // The script module keeps its beta version, and the link to the resource pack is added.
    expect(test.json(`${BP}/manifest.json`)).toEqual({
      format_version: 2,
      header: {
        name: "Name",
        description: "Desc",
        uuid: bp.header.uuid,
        version: [1, 0, 0],
        min_engine_version: [1, 20, 0],
      },
      modules: [
        { type: "data", uuid: bp.modules[0].uuid, version: [1, 0, 0] },
        { type: "script", language: "javascript", entry: "scripts/main.js", uuid: "s", version: [1, 0, 0] },
      ],
      dependencies: [
        { module_name: "@minecraft/server", version: "2.0.0-beta" },
        { uuid: rp.header.uuid, version: [1, 0, 0] },
      ],
      metadata: { extra: "kept", license: "MIT", generated_with: { tool: ["1.0"] }, product_type: "addon" },
      capabilities: ["script_eval"],
    });
    expect([rp.header.uuid, bp.header.uuid].every((uuid) => uuid !== "")).toBe(true);
    expect([...(test.shell.files.bytes(`${RP}/pack_icon.png`) ?? [])]).toEqual([1]);
    expect([...(test.shell.files.bytes(`${BP}/pack_icon.png`) ?? [])]).toEqual([2]);
    expect(test.shell.files.text(`${BP}/texts/en_US.lang`)).toBe("pack.name=Name\npack.description=Desc\n");
    expect(test.shell.files.text(`${RP}/texts/languages.json`)).toBe('[\n    "en_US"\n]');
    expect(test.errors).toEqual([]);
    expect(test.flagged).toEqual([]);
  });

  it("adds English texts to a pack its manifest names by key, and to no other", async () => {
    const test = writerRun();
    const target = project();
    const { resourcePack, behaviorPack } = target.addonPack as AddonPack;
    resourcePack.manifest.header.name = "pack.name";
    resourcePack.texts = [
      { packTextLanguage: "zh_CN", packName: "资源", packDescription: "", translations: [] },
    ];
    behaviorPack.texts = [
      { packTextLanguage: "fr_FR", packName: "Comportement", packDescription: "", translations: [] },
    ];

    expect(await run(test, target)).toEqual({ success: true });
    expect(test.json(`${RP}/texts/languages.json`)).toEqual(["zh_CN", "en_US"]);
    expect(test.shell.files.text(`${RP}/texts/en_US.lang`)).toBe("pack.name=资源\npack.description=Desc\n");
    expect(test.json(`${BP}/texts/languages.json`)).toEqual(["fr_FR"]);
  });

  it("has the pack's own language file edited natively and writes anew a text made here", async () => {
    const test = writerRun();
    const target = project();
    const pack = target.addonPack as AddonPack;
    const own = "## by Ann\r\npack.name=Old\r\nentity.zombie.name=\r\nitem.x=X\r\n";
    // What the extraction of the packed part leaves in the folder.
    test.shell.files.file(`${RP}/texts/en_US.lang`, own);
    pack.resourcePack.texts = [
      {
        packTextLanguage: "en_US.lang",
        packName: "New",
        packDescription: "D",
        translations: [],
        inPack: true,
      },
    ];
    expect(await run(test, target)).toEqual({ success: true });
    expect(test.shell.langEdits).toEqual([
      {
        path: `${RP}/texts/en_US.lang`,
        edits: [
          { keys: ["pack.name"], line: "pack.name=New", whenMissing: "start" },
          { keys: ["pack.description"], line: "pack.description=D", whenMissing: "start" },
        ],
      },
    ]);
    expect(test.shell.files.text(`${RP}/texts/en_US.lang`)).toBe(own);
    expect(test.shell.files.text(`${BP}/texts/en_US.lang`)).toBe("pack.name=Name\npack.description=Desc\n");
    expect(test.errors).toEqual([]);
  });

  it("writes packs found loose in an add-on, whose folder names end in a slash, into their own folders", async () => {
    const extracted: unknown[] = [];
    const test = writerRun({ decompress_zip_file: (args) => extracted.push(args) > 0 });
    const target = project();
    const pack = target.addonPack as AddonPack;
    pack.resourcePack.folderName = "MyRP/";
    pack.behaviorPack.folderName = "MyBP/";

    expect(await run(test, target)).toEqual({ success: true });
    expect(extracted).toEqual([
      { filePath: `${RP}/pack.zip`, fileTargetPath: `${RP}/`, deleteFile: true },
      { filePath: `${BP}/pack.zip`, fileTargetPath: `${BP}/`, deleteFile: true },
    ]);
    expect(test.json(`${RP}/manifest.json`)).toMatchObject({ modules: [{ type: "resources" }] });
    expect(test.shell.files.text(`${BP}/texts/en_US.lang`)).toBe("pack.name=Name\npack.description=Desc\n");
  });

  it("moves packs staged in a wrapper folder up into the packs folders, also when packaged again", async () => {
    const test = writerRun();
    const target = project();
    const pack = target.addonPack as AddonPack;
    pack.resourcePack.folderName = "Wrap/MyRP/";
    pack.behaviorPack.folderName = "Wrap/MyBP/";
    test.shell.files
      .file(`${OUT}/Content/resource_packs/Wrap/MyRP/textures/a.png`, "rp")
      .file(`${OUT}/Content/behavior_packs/Wrap/MyBP/entities/a.json`, "bp")
      .file(`${OUT}/Content/behavior_packs/Wrap/notes.txt`, "kept");

    expect(await run(test, target)).toEqual({ success: true });
    expect(test.shell.files.text(`${RP}/textures/a.png`)).toBe("rp");
    expect(test.shell.files.text(`${BP}/entities/a.json`)).toBe("bp");
    expect(test.json(`${BP}/manifest.json`)).toMatchObject({ modules: [{ type: "data" }] });
    expect(test.shell.files.paths().filter((path) => path.includes("Wrap"))).toEqual([
      `${OUT}/Content/behavior_packs/Wrap`,
      `${OUT}/Content/behavior_packs/Wrap/notes.txt`,
    ]);
    expect([pack.resourcePack.folderName, pack.behaviorPack.folderName]).toEqual(["MyRP/", "MyBP/"]);

    expect(await run(test, target)).toEqual({ success: true });
    expect(test.shell.files.text(`${BP}/entities/a.json`)).toBe("bp");
    expect(test.errors).toEqual([]);
  });

  it.each(["../MyBP/", "Wrap/../MyBP/", "/"])(
    "refuses the behaviour pack folder name %j",
    async (folderName) => {
      const test = writerRun();
      const target = project();
      (target.addonPack as AddonPack).behaviorPack.folderName = folderName;
      await expect(run(test, target)).rejects.toThrow(/not a plain name/);
    },
  );

  it("keeps the uuids when packaged again", async () => {
    const test = writerRun();
    const target = project();
    await run(test, target);
    const first = structuredClone((target.addonPack as AddonPack).behaviorPack.manifest);
    await run(test, target);
    expect((target.addonPack as AddonPack).behaviorPack.manifest).toEqual(first);
  });

  it("writes a lone behaviour pack without a resource pack folder or dependency", async () => {
    const test = writerRun();
    const { behaviorPack } = addon();
    expect(await run(test, project({ behaviorPack }))).toEqual({ success: true });
    expect(test.shell.files.nodes.has(`${OUT}/Content/resource_packs`)).toBe(false);
    expect((test.json(`${BP}/manifest.json`) as { dependencies: unknown[] }).dependencies).toEqual([]);
  });

  it("skips missing icons of an unfinished package without raising the flag", async () => {
    const test = writerRun();
    const target = project();
    target.arts.resourcePackIcon = null;
    target.arts.behaviorPackIcon = null;
    expect(await run(test, target, true)).toEqual({ success: true });
    expect(test.shell.files.nodes.has(`${RP}/pack_icon.png`)).toBe(false);
    expect(test.flagged).toEqual([]);

    const finished = writerRun();
    expect(await run(finished, target)).toEqual({ success: true });
    expect(finished.errors).toEqual([
      ["[saveIcon] [packageAddonPack] → Failed to save the Resource Pack Icon"],
      ["[saveIcon] [packageAddonPack] → Failed to save the Behavior Pack Icon"],
    ]);
    expect(finished.flagged).toEqual([true, true]);
  });

  it.each([
    ["a false answer", () => false],
    [
      "an error",
      () => {
        throw new Error("bad archive");
      },
    ],
  ])("fails the resource pack when extraction gives %s", async (_name, answer) => {
    const test = writerRun({ decompress_zip_file: answer });
    const result = await run(test, project());
    expect(result).toEqual({ success: false, message: "pack.errors.packaging.failedToSaveResourcePackFile" });
    expect(test.errors.map(([message]) => message)).toContain(
      "[decompressFile] [packageAddonPack] → Failed to decompress the Resource Pack World File",
    );
    // The group still wrote its own files.
    expect(test.shell.files.text(`${RP}/manifest.json`)).toBeDefined();
    expect(test.flagged).toContain(true);
  });

  it("fails the behaviour pack when its archive cannot be written", async () => {
    const test = writerRun();
    test.shell.files.failing.add(`${BP}/pack.zip`);
    expect(await run(test, project())).toEqual({
      success: false,
      message: "pack.errors.packaging.failedToSaveBehaviorPackFile",
    });
    expect(test.errors[0][0]).toBe(
      "[saveFile] [packageAddonPack] → Failed to save the Behavior Pack World File",
    );
    expect(test.shell.invoked).toEqual(["decompress_zip_file"]);
  });

  it("has the native side pack a part kept on disk into the folder, and fails when the archive is gone", async () => {
    const packed: unknown[] = [];
    const extracted: unknown[] = [];
    const test = writerRun({
      pack_archive_part: (args) => {
        packed.push(args);
        if (String(args?.path).endsWith("gone.zip")) throw new Error("cannot open gone.zip");
        return true;
      },
      decompress_zip_file: (args) => extracted.push(args) > 0,
    });
    const target = project();
    const pack = target.addonPack as AddonPack;
    pack.resourcePack.file = { archivePath: "/d/in.zip", partPath: "RP/", exclusions: [] };
    pack.behaviorPack.file = { archivePath: "/d/gone.zip", partPath: "BP/", exclusions: ["x/"] };

    expect(await run(test, target)).toEqual({
      success: false,
      message: "pack.errors.packaging.failedToSaveBehaviorPackFile",
    });
    expect(packed).toEqual([
      { path: "/d/in.zip", partPath: "RP/", exclusions: [], targetPath: `${RP}/pack.zip` },
      { path: "/d/gone.zip", partPath: "BP/", exclusions: ["x/"], targetPath: `${BP}/pack.zip` },
    ]);
    // Only the part that was packed is unpacked.
    expect(extracted).toEqual([{ filePath: `${RP}/pack.zip`, fileTargetPath: `${RP}/`, deleteFile: true }]);
    expect(test.errors[0][0]).toBe(
      "[saveFile] [packageAddonPack] → Failed to save the Behavior Pack World File",
    );
  });

  it("needs the desktop shell, an analysis and an add-on part", async () => {
    const isNull = { success: false, message: "Project or Addon Pack is null" };
    const test = writerRun();
    expect(await run(test, null)).toEqual(isNull);
    expect(await run(test, { ...project(), packAnalysis: null })).toEqual(isNull);
    expect(await run(test, project(null))).toEqual(isNull);
    expect(await run(test, project(null), true)).toEqual({
      success: false,
      message: "common.addonPackNotFound",
      type: "error",
    });
    expect(test.shell.files.nodes.has(OUT)).toBe(false);
  });
});
