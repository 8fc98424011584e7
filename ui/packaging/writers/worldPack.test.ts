import { describe, expect, it } from "vitest";
import {
  createDefaultAddonPack,
  createDefaultDynamicWorldPack,
  createDefaultWorldPack,
} from "@/model/defaults";
import type { PackAnalysis, PackPart, PackText, Project, WorldPack } from "@/model/types";
import { packageDynamicWorldPack, packageWorldPack } from "./worldPack";
import { bareProject, iconArt, OUT, writerRun, type WriterRun } from "./writerTesting";

const TEMPLATE = `${OUT}/Content/world_template`;
const RP = `${TEMPLATE}/resource_packs/MyRP`;
const BP = `${TEMPLATE}/behavior_packs/MyBP`;
const ANALYSIS = {} as PackAnalysis;
const WRITERS = { world: packageWorldPack, dynamic: packageDynamicWorldPack } as const;
type Kind = keyof typeof WRITERS;

const archive = () => new File([new Uint8Array([80, 75])], "pack.zip");
const text = (language: string, packName: string): PackText => ({
  packTextLanguage: language,
  packName,
  packDescription: "",
  translations: [],
});

function pack(moduleType: "data" | "resources", folderName: string | undefined, uuid: string): PackPart {
  const part = createDefaultAddonPack()[moduleType === "data" ? "behaviorPack" : "resourcePack"];
  part.folderName = folderName;
  part.file = archive();
  part.manifest.header = { ...part.manifest.header, uuid, version: "2.1.0" as unknown as number[] };
  part.manifest.modules[0].version = [1, 0, 0];
  part.texts = [text("en_US", "Pack")];
  return part;
}

function group(kind: Kind): WorldPack {
  const result = kind === "world" ? createDefaultWorldPack() : createDefaultDynamicWorldPack();
  const world = result.world;
  world.file = archive();
  world.manifest.header = {
    ...world.manifest.header,
    name: "Header Name",
    description: "Header Desc",
    base_game_version: [1, 21, 0],
  };
  world.manifest.header.uuid = "same";
  world.manifest.modules[0].uuid = "same";
  world.texts = [text("fr_FR", " Mon Monde "), text("en_US.lang", "My World")];
  result.resourcePack = pack("resources", "MyRP", "rp-uuid");
  result.behaviorPack = pack("data", "MyBP", "");
  return result;
}

function project(kind: Kind, worldGroup: WorldPack | null = group(kind)): Project {
  const result = bareProject({
    packAnalysis: ANALYSIS,
    [kind === "world" ? "worldPack" : "dynamicWorldPack"]: worldGroup,
  });
  result.arts.worldIcon = iconArt([9], "/icons/world.jpeg");
  result.arts.resourcePackIcon = iconArt([1]);
  result.arts.behaviorPackIcon = iconArt([2]);
  return result;
}

function run(kind: Kind, test: WriterRun, target: Project | null, unfinished = false) {
  return WRITERS[kind](
    target,
    test.setPackagingError,
    target?.arts.worldIcon ?? null,
    target?.arts.resourcePackIcon ?? null,
    target?.arts.behaviorPackIcon ?? null,
    test.addError,
    test.addInfo,
    unfinished,
  );
}

/**
 * A shell whose extraction drops `entries` (name → text) into the target
 * folder, less those at or below its `excludedFolders`, and deletes the archive.
 */
function extractingRun(entries: Record<string, Record<string, string>> = {}) {
  const calls: unknown[] = [];
  const test = writerRun({
    decompress_zip_file: (args) => {
      calls.push(args);
      const {
        filePath,
        fileTargetPath,
        excludedFolders = [],
      } = args as {
        filePath: string;
        fileTargetPath: string;
        excludedFolders?: string[];
      };
      test.shell.files.nodes.delete(filePath);
      for (const [name, content] of Object.entries(entries[fileTargetPath] ?? {})) {
        if (excludedFolders.some((folder) => name.startsWith(`${folder}/`))) continue;
        test.shell.files.file(`${fileTargetPath}${name}`, content);
      }
      return true;
    },
  });
  return { test, calls };
}

const manifestOf = (uuid: string) => JSON.stringify({ header: { uuid } });

const worldOf = (target: Project) => (target.worldPack ?? target.dynamicWorldPack) as WorldPack;

describe.each(["world", "dynamic"] as const)("the %s writer", (kind) => {
  it("writes the world template with its packs and the lists that attach them", async () => {
    const { test, calls } = extractingRun({
      [`${TEMPLATE}/`]: { "db/CURRENT": "MANIFEST-1", "manifest.json": "{}", "levelname.txt": "old" },
      [`${RP}/`]: { "textures/a.png": "png" },
    });
    test.shell.files.file(`${OUT}/stray.txt`, "left over");
    const target = project(kind);

    expect(await run(kind, test, target)).toEqual({ success: true });

    expect(calls).toEqual(
      [`${TEMPLATE}/`, `${RP}/`, `${BP}/`].map((folder) => ({
        filePath: `${folder}pack.zip`,
        fileTargetPath: folder,
        deleteFile: true,
      })),
    );
    const { world, resourcePack, behaviorPack } = worldOf(target);
    const files = test.shell.files;
    // The archive's own files stay; the writer's replace those of the same name.
    expect(files.text(`${TEMPLATE}/db/CURRENT`)).toBe("MANIFEST-1");
    expect(files.text(`${TEMPLATE}/manifest.json`)).toBe(JSON.stringify(world.manifest, null, 4));
    expect(test.json(`${TEMPLATE}/manifest.json`)).toMatchObject({
      header: { lock_template_options: true, ...(kind === "dynamic" ? { allow_random_seed: true } : {}) },
    });
    const { header, modules } = world.manifest;
    expect(header.uuid).not.toBe("same");
    expect(modules[0].uuid).not.toBe("same");
    expect(header.uuid).not.toBe(modules[0].uuid);
    // The first text's name, not the default one's, untrimmed and without a line end.
    expect(files.text(`${TEMPLATE}/levelname.txt`)).toBe(" Mon Monde ");
    expect(files.text(`${TEMPLATE}/texts/fr_FR.lang`)).toBe(
      "pack.name=Mon Monde\npack.description=Header Desc\n",
    );
    expect(files.text(`${TEMPLATE}/texts/en_US.lang`)).toBeDefined();
    expect(test.json(`${TEMPLATE}/texts/languages.json`)).toEqual(["fr_FR", "en_US"]);
    expect([...(files.bytes(`${TEMPLATE}/world_icon.jpeg`) ?? [])]).toEqual([9]);

    const rp = resourcePack?.manifest;
    const bp = behaviorPack?.manifest;
    expect(rp?.header.uuid).toBe("rp-uuid");
    expect(bp?.header.uuid).not.toBe("");
    expect(test.json(`${TEMPLATE}/world_resource_packs.json`)).toEqual([
      { version: [2, 1, 0], pack_id: "rp-uuid" },
    ]);
    expect(files.text(`${TEMPLATE}/world_behavior_packs.json`)).toBe(
      JSON.stringify([{ version: [2, 1, 0], pack_id: bp?.header.uuid }], null, 4),
    );
    expect(test.json(`${RP}/manifest.json`)).toEqual(rp);
    expect(test.json(`${BP}/manifest.json`)).toMatchObject({
      dependencies: [{ uuid: "rp-uuid", version: [2, 1, 0] }],
      metadata: { product_type: "addon" },
    });
    expect(files.text(`${RP}/textures/a.png`)).toBe("png");
    expect([...(files.bytes(`${RP}/pack_icon.png`) ?? [])]).toEqual([1]);
    expect([...(files.bytes(`${BP}/pack_icon.png`) ?? [])]).toEqual([2]);
    expect(test.json(`${BP}/texts/languages.json`)).toEqual(["en_US"]);
    expect(files.nodes.has(`${OUT}/stray.txt`)).toBe(false);
    expect(test.errors).toEqual([]);
    expect(test.flagged).toEqual([]);

    // Packaging again keeps the uuids it gave.
    const before = structuredClone(worldOf(target).world.manifest);
    expect(await run(kind, test, target)).toEqual({ success: true });
    expect(worldOf(target).world.manifest).toEqual(before);
  });

  it("gives a world its manifest names by key an English text of its first", async () => {
    const { test } = extractingRun();
    const target = project(kind);
    const { world } = worldOf(target);
    world.manifest.header.name = "pack.name";
    world.texts = [text("fr_FR", "Mon Monde"), text("de_DE", "Meine Welt")];

    expect(await run(kind, test, target)).toEqual({ success: true });
    expect(test.json(`${TEMPLATE}/texts/languages.json`)).toEqual(["fr_FR", "de_DE", "en_US"]);
    expect(test.shell.files.text(`${TEMPLATE}/texts/en_US.lang`)).toBe(
      "pack.name=Mon Monde\npack.description=Header Desc\n",
    );
  });

  it("never lets a world's packed part put back the manifests its packs were linked by", async () => {
    // The world's packed part still holds the packs as imported, and it is the slowest to extract.
    const imported = { "manifest.json": "{}" };
    const test = writerRun({
      decompress_zip_file: async (args) => {
        const { filePath, fileTargetPath } = args as { filePath: string; fileTargetPath: string };
        test.shell.files.nodes.delete(filePath);
        if (fileTargetPath !== `${TEMPLATE}/`) return true;
        await new Promise((done) => setTimeout(done, 20));
        for (const [name, content] of Object.entries(imported)) {
          test.shell.files.file(`${RP}/${name}`, content);
          test.shell.files.file(`${BP}/${name}`, content);
        }
        return true;
      },
    });
    const target = project(kind);

    expect(await run(kind, test, target)).toEqual({ success: true });

    const { resourcePack, behaviorPack } = worldOf(target);
    expect(test.json(`${RP}/manifest.json`)).toEqual(resourcePack?.manifest);
    expect(test.json(`${BP}/manifest.json`)).toEqual(behaviorPack?.manifest);
    expect(resourcePack?.manifest.dependencies).toContainEqual({
      uuid: behaviorPack?.manifest.header.uuid,
      version: [2, 1, 0],
    });
  });

  it("keeps every pack the world attaches, in its order, with its own version", async () => {
    const lists = {
      "world_behavior_packs.json": `// two packs
[{"pack_id":"other-bp","version":[3,0,0]},{"pack_id":"bp-uuid","version":[1,0,0]}]`,
      "world_resource_packs.json":
        '[{"pack_id":"rp-uuid","version":[1,0,0]},{"pack_id":"other-rp","version":[4,1,0]}]',
      "behavior_packs/other/manifest.json": manifestOf("other-bp"),
      "resource_packs/other/manifest.json": manifestOf("other-rp"),
    };
    const { test } = extractingRun({ [`${TEMPLATE}/`]: lists });
    const worldGroup = group(kind);
    worldGroup.behaviorPack = pack("data", "MyBP", "bp-uuid");

    expect(await run(kind, test, project(kind, worldGroup))).toEqual({ success: true });

    expect(test.json(`${TEMPLATE}/world_behavior_packs.json`)).toEqual([
      { pack_id: "other-bp", version: [3, 0, 0] },
      { pack_id: "bp-uuid", version: [2, 1, 0] },
    ]);
    expect(test.json(`${TEMPLATE}/world_resource_packs.json`)).toEqual([
      { pack_id: "rp-uuid", version: [2, 1, 0] },
      { pack_id: "other-rp", version: [4, 1, 0] },
    ]);
  });

  it("leaves a deleted pack of the world's own out of its files and its list", async () => {
    const { test, calls } = extractingRun({
      [`${TEMPLATE}/`]: {
        "world_behavior_packs.json": '[{"pack_id":"deleted-bp","version":[1,0,0]}]',
        "world_resource_packs.json":
          '[{"pack_id":"deleted-rp"},{"pack_id":"own-rp","version":[1,0,0],"subpack":"low"}]',
        "behavior_packs/Deleted BP/manifest.json": manifestOf("deleted-bp"),
        "behavior_packs/Deleted BP/entities/a.json": "{}",
        "resource_packs/deleted/manifest.json": manifestOf("deleted-rp"),
        "resource_packs/own/manifest.json": manifestOf("own-rp"),
        // Only the folder itself goes, not one whose name begins the same.
        "resource_packs/deleted too/manifest.json": manifestOf("other-rp"),
      },
    });
    const worldGroup = group(kind);
    delete worldGroup.behaviorPack;
    delete worldGroup.resourcePack;
    worldGroup.world.excludedFolders = ["behavior_packs/Deleted BP", "resource_packs/deleted"];

    expect(await run(kind, test, project(kind, worldGroup))).toEqual({ success: true });

    expect(calls[0]).toMatchObject({ excludedFolders: worldGroup.world.excludedFolders });
    const files = test.shell.files;
    expect(files.paths().filter((path) => /deleted|Deleted/.test(path))).toEqual([
      `${TEMPLATE}/resource_packs/deleted too`,
      `${TEMPLATE}/resource_packs/deleted too/manifest.json`,
    ]);
    expect(test.json(`${TEMPLATE}/world_behavior_packs.json`)).toEqual([]);
    expect(test.json(`${TEMPLATE}/world_resource_packs.json`)).toEqual([
      { pack_id: "own-rp", version: [1, 0, 0], subpack: "low" },
    ]);
  });

  it("writes a lone resource pack without a folder name straight into resource_packs/", async () => {
    const lists = {
      "world_behavior_packs.json": '[{"pack_id":"from-archive"}]',
      "behavior_packs/theirs/manifest.json": manifestOf("from-archive"),
    };
    const { test } = extractingRun({ [`${TEMPLATE}/`]: lists });
    const worldGroup = group(kind);
    delete worldGroup.behaviorPack;
    worldGroup.resourcePack = pack("resources", undefined, "rp-uuid");
    const target = project(kind, worldGroup);

    expect(await run(kind, test, target)).toEqual({ success: true });

    expect(test.shell.files.text(`${TEMPLATE}/resource_packs/manifest.json`)).toBeDefined();
    expect(test.json(`${TEMPLATE}/world_resource_packs.json`)).toEqual([
      { version: [2, 1, 0], pack_id: "rp-uuid" },
    ]);
    // The list that came with the world stays as it was.
    expect(test.shell.files.text(`${TEMPLATE}/world_behavior_packs.json`)).toBe(
      lists["world_behavior_packs.json"],
    );
    expect(test.shell.files.nodes.has(`${TEMPLATE}/behavior_packs/manifest.json`)).toBe(false);
    expect(worldGroup.resourcePack.manifest.dependencies).toEqual([]);
  });

  it("packages an unfinished world without texts or icons", async () => {
    const { test } = extractingRun();
    const worldGroup = group(kind);
    worldGroup.world.texts = [];
    const target = project(kind, worldGroup);
    target.arts.worldIcon = null;
    target.arts.resourcePackIcon = null;

    expect(await run(kind, test, target, true)).toEqual({ success: true });

    expect(test.shell.files.text(`${TEMPLATE}/levelname.txt`)).toBe("");
    expect(test.shell.files.text(`${TEMPLATE}/texts/languages.json`)).toBe("[]");
    expect(test.shell.files.nodes.has(`${TEMPLATE}/world_icon.jpeg`)).toBe(false);
    expect(test.errors).toEqual([]);
    expect(test.flagged).toEqual([]);
  });

  it("reports failed manifest and level name writes of an unfinished package", async () => {
    const { test } = extractingRun();
    for (const name of ["manifest.json", "levelname.txt"])
      test.shell.files.failing.add(`${TEMPLATE}/${name}`);
    test.shell.files.failing.add(`${RP}/manifest.json`);
    const writer = kind === "world" ? "packageWorldPack" : "packageDynamicWorldPack";

    expect(await run(kind, test, project(kind), true)).toEqual({ success: true });

    expect(test.errors.map(([message]) => message).sort()).toEqual([
      `[saveLevel] [${writer}] → Failed to save the Map Pack levelname.txt file`,
      `[saveManifest] [${writer}] → Failed to save the Map Pack Manifest`,
      `[saveManifest] [${writer}] → Failed to save the Resource Pack Manifest`,
    ]);
    expect(test.flagged).toEqual([true, true, true]);
  });

  it("fails the world when its packed part does not extract", async () => {
    const test = writerRun({
      decompress_zip_file: (args) => !String(args?.filePath).startsWith(`${TEMPLATE}/pack.zip`),
    });
    test.shell.files.file(`${OUT}/stray.txt`, "left over");

    expect(await run(kind, test, project(kind))).toEqual({
      success: false,
      message: "pack.errors.packaging.failedToSaveWorldFile",
    });

    const writer = kind === "world" ? "packageWorldPack" : "packageDynamicWorldPack";
    expect(test.errors).toEqual([[`[decompressFile] [${writer}] → Failed to decompress the Map Pack File`]]);
    expect(test.flagged).toContain(true);
    // The world's own files are still written over whatever was extracted.
    expect(test.shell.files.text(`${TEMPLATE}/levelname.txt`)).toBe(" Mon Monde ");
    // Only the dynamic writer leaves the staging folder unpruned after a failure.
    expect(test.shell.files.nodes.has(`${OUT}/stray.txt`)).toBe(kind === "dynamic");
  });

  it("fails a pack whose packed part brings none of its files, on every run alike", async () => {
    const test = writerRun();
    // A part cut from the wrong place of its archive: it extracts, and holds nothing.
    test.shell.commands.decompress_zip_file = () => true;
    const writer = kind === "world" ? "packageWorldPack" : "packageDynamicWorldPack";
    for (let attempt = 0; attempt < 2; attempt++) {
      test.errors.length = 0;
      expect(await run(kind, test, project(kind))).toEqual({
        success: false,
        message: "pack.errors.packaging.failedToSaveResourcePackFile",
      });
      expect(test.shell.files.bytes(`${RP}/manifest.json`)).toBeUndefined();
      expect(test.errors.map(([message]) => message)).toEqual([
        `[saveFile] [${writer}] → The Resource Pack's own files are missing, not even its manifest is staged`,
        `[saveFile] [${writer}] → The Behavior Pack's own files are missing, not even its manifest is staged`,
      ]);
    }
    expect(test.flagged).toContain(true);
  });

  it("fails the resource pack when its archive cannot be written", async () => {
    const { test } = extractingRun();
    test.shell.files.failing.add(`${RP}/pack.zip`);
    expect(await run(kind, test, project(kind))).toEqual({
      success: false,
      message: "pack.errors.packaging.failedToSaveResourcePackFile",
    });
    expect(test.errors[0][0]).toMatch(
      /^\[saveFile\] \[package\w+\] → Failed to save the Resource Pack World File$/,
    );
  });

  it.each([
    ["Signal\nKeep", "Signal Keep"],
    ["Signal\r\nKeep", "Signal Keep"],
    ["Signal\rKeep", "Signal Keep"],
    ["Two\n\nBreaks\n", "Two  Breaks "],
    [" Mon Monde ", " Mon Monde "],
  ])("writes the level name %j on the one line the game reads", async (name, line) => {
    const { test } = extractingRun();
    const worldGroup = group(kind);
    worldGroup.world.texts = [text("en_US", name)];

    expect(await run(kind, test, project(kind, worldGroup))).toEqual({ success: true });
    expect(test.shell.files.text(`${TEMPLATE}/levelname.txt`)).toBe(line);
    // Only the file is on one line: the record keeps the name as it was.
    expect(worldGroup.world.texts[0].packName).toBe(name);
  });

  it("reports an empty level name when the checks are on", async () => {
    const { test } = extractingRun();
    const worldGroup = group(kind);
    worldGroup.world.manifest.header.name = "";
    worldGroup.world.texts = [text("en_US", " ")];
    // The dynamic world counts a step that returned false as done.
    expect(await run(kind, test, project(kind, worldGroup))).toEqual(
      kind === "world"
        ? { success: false, message: "pack.errors.packaging.failedToSaveWorldFile" }
        : { success: true },
    );
    expect(test.errors.map(([message]) => message)).toEqual([
      expect.stringContaining("Failed to save the Map Pack levelname.txt file"),
    ]);
    expect(test.flagged).toContain(true);
    expect(test.shell.files.nodes.has(`${TEMPLATE}/levelname.txt`)).toBe(false);
  });

  it("needs the desktop shell, an analysis and a world group", async () => {
    const part = kind === "world" ? "World Pack" : "Dynamic World Pack";
    const isNull = { success: false, message: `Project or ${part} is null` };
    const test = writerRun();
    expect(await run(kind, test, null)).toEqual(isNull);
    expect(await run(kind, test, { ...project(kind), packAnalysis: null })).toEqual(isNull);
    expect(await run(kind, test, project(kind, null))).toEqual(isNull);
    expect(await run(kind, test, project(kind, null), true)).toEqual({
      success: false,
      message: kind === "world" ? "common.worldPackNotFound" : "common.dynamicWorldPackNotFound",
      type: "error",
    });
    expect(test.shell.files.nodes.has(OUT)).toBe(false);
  });
});

describe.each(["world", "dynamic"] as const)("a missing world icon, %s writer", (kind) => {
  const writer = kind === "world" ? "packageWorldPack" : "packageDynamicWorldPack";

  it("fails the writer and raises the flag", async () => {
    const { test } = extractingRun();
    const target = project(kind);
    target.arts.worldIcon = null;
    expect(await run(kind, test, target)).toEqual({
      success: false,
      message: "pack.errors.packaging.failedToSaveWorldFile",
    });
    expect(test.flagged).toContain(true);
    expect(test.errors.map(([message]) => message)).toContain(
      `[saveIcon] [${writer}] → Failed to save the World Icon`,
    );
  });

  it("keeps the icons the world and its packs brought", async () => {
    const { test } = extractingRun({
      [`${TEMPLATE}/`]: { "world_icon.jpeg": "world's own" },
      [`${RP}/`]: { "pack_icon.png": "rp's own" },
      [`${BP}/`]: { "pack_icon.png": "bp's own" },
    });
    const target = project(kind);
    target.arts.worldIcon = null;
    target.arts.resourcePackIcon = null;
    target.arts.behaviorPackIcon = null;
    expect(await run(kind, test, target)).toEqual({ success: true });
    expect(test.shell.files.text(`${TEMPLATE}/world_icon.jpeg`)).toBe("world's own");
    expect(test.shell.files.text(`${RP}/pack_icon.png`)).toBe("rp's own");
    expect(test.shell.files.text(`${BP}/pack_icon.png`)).toBe("bp's own");
    expect([test.errors, test.flagged]).toEqual([[], []]);
  });
});
