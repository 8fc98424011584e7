import { LogManager } from "@/lib/log/LogManager";
import { buildZip, type ZipInput } from "@/lib/zip";
import { getPackTypeFromAnalysis } from "@/model/packType";
import { connectStoreShell } from "@/lib/ports";
import { fakeShell } from "@/lib/testing/fakeShell";
import { analyzePackFile, type StoredAnalysis } from "./analyzePackFile";
import { checkForBehaviorPack, checkForDynamicWorld, checkForResourcePack } from "./manifestChecks";
import { NativeArchive } from "../nativeArchive";
import { endsWithSegment, filePackName, folderPackName, lastSegment } from "./names";
import { openArchiveSource, unpackedArchiveBytes } from "./nestedPacks";
import { answerArchiveCommand, openArchive } from "../testArchive";
import type { ImportModalType } from "../types";

const manifest = (type: string, header: object = {}) => JSON.stringify({ header, modules: [{ type }] });
const BP = manifest("data");
const RP = manifest("resources");
const WORLD = manifest("world_template");
const DYNAMIC_WORLD = manifest("world_template", { allow_random_seed: true });

/** Entries as [name, content]; a name ending in "/" is a folder entry. */
type Entries = [string, string?][];

async function analyzeZip(entries: Entries, fileName = "Pack.mcaddon", type: ImportModalType = "NORMAL") {
  const inputs: ZipInput[] = entries.map(([name, data]) => ({ name, data: data ?? "" }));
  const stored: StoredAnalysis[] = [];
  const filePath = `/home/u/${fileName}`;
  const source = {
    isFolder: false as const,
    archive: await openArchive(buildZip(inputs), filePath),
    filePath,
  };
  const records = await analyzePackFile(source, type, { storeAnalysis: (s) => stored.push(s) });
  expect(stored).toHaveLength(1);
  return { ...records, stored: stored[0], type: getPackTypeFromAnalysis(records.packAnalysis) };
}

/** An archive source opened as the dialog opens it, from a fake disk holding `bytes` at `filePath`. */
async function nestedSource(filePath: string, bytes: Uint8Array) {
  const shell = fakeShell();
  shell.files.dir(filePath.slice(0, filePath.lastIndexOf("/")));
  await shell.files.writeFile(filePath, bytes);
  connectStoreShell(shell);
  const archive = await openArchiveSource(
    filePath,
    async <T>(command: string, args: Record<string, unknown>) => {
      const answer = answerArchiveCommand(command, args, (path) => {
        const held = shell.files.bytes(path);
        if (!held) throw new Error(`cannot open ${path}: No such file or directory`);
        return held;
      });
      return answer as T;
    },
  );
  return { isFolder: false as const, archive, filePath };
}

beforeEach(() => {
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});

describe("re-basing onto the package layout", () => {
  it.each([
    ["MyPack/", "MyPack/"],
    ["", null],
  ])("entries under %j give the prefix %j", async (prefix, pathToReplace) => {
    const { packAnalysis, type } = await analyzeZip([
      [`${prefix}Content/skin_pack/manifest.json`, manifest("skin_pack")],
      [`${prefix}Content/skin_pack/skins.json`, "{}"],
      [`${prefix}Content/skin_pack/steve.png`],
      [`${prefix}Content/skin_pack/texts/en_US.lang`],
      [`${prefix}Content/skin_pack/texts/languages.json`, "[]"],
      [`${prefix}Marketing Art/MyPack_MarketingKeyArt.jpg`],
    ]);
    expect(packAnalysis.pathToReplace).toBe(pathToReplace);
    expect(packAnalysis.skinPackPaths).toEqual({
      skinFiles: ["Content/skin_pack/steve.png"],
      textFiles: ["Content/skin_pack/texts/en_US.lang"],
      manifest: "Content/skin_pack/manifest.json",
      text_json: "Content/skin_pack/texts/languages.json",
      skins_json: "Content/skin_pack/skins.json",
    });
    expect(packAnalysis.arts.keyArt).toEqual({ path: "Marketing Art/MyPack_MarketingKeyArt.jpg" });
    expect(type).toBe("skin");
  });

  it("sorts marketing and store art by name, images only", async () => {
    const { packAnalysis, stored } = await analyzeZip([
      ["Wrap/Marketing Art/screenshot_0.jpg"],
      ["Wrap/Marketing Art/Pack_PartnerArt.png"],
      ["Wrap/Marketing Art/screenshot_notes.txt"],
      ["Wrap/Store Art/Pack_packicon_0.jpg"],
      ["Wrap/Store Art/Pack_screenshot_1.PSD"],
      ["Wrap/Store Art/Pack_panorama_0.jpg"],
      ["Wrap/Store Art/Pack_Thumbnail_0.jpg"],
    ]);
    expect(packAnalysis.pathToReplace).toBe("Wrap/");
    expect(packAnalysis).toMatchObject({ hasMarketingArts: true, hasStoreArts: true });
    expect(packAnalysis.arts).toMatchObject({
      marketingArts: [{ path: "Marketing Art/screenshot_0.jpg" }],
      partnerArt: { path: "Marketing Art/Pack_PartnerArt.png" },
      storeArts: [{ path: "Store Art/Pack_screenshot_1.PSD" }],
      packIcon: { path: "Store Art/Pack_packicon_0.jpg" },
      panorama: { path: "Store Art/Pack_panorama_0.jpg" },
      thumbnail: { path: "Store Art/Pack_Thumbnail_0.jpg" },
    });
    expect(stored.importFlags.arts).toBe(true);
  });
});

describe("entry list", () => {
  it.each<[string, boolean]>([
    ["level.dat_old", true],
    ["._levelname.txt", true],
    ["world/._levelname.txt", false],
    ["__MACOSX/level.dat", false],
    ["world/.DS_Store/level.dat", false],
  ])("%s counts as a world file: %s", async (name, world) => {
    const { initialAnalyzeResult } = await analyzeZip([[name]]);
    expect(initialAnalyzeResult.hasWorldFiles).toBe(world);
  });

  it.each([
    ["My.Pack.mcworld", "My.Pack"],
    ["Pack.zip", "Pack"],
    ["NoExtension", ""],
  ])("the file %s gives the pack name %j", (fileName, name) => {
    expect(filePackName(fileName)).toBe(name);
  });

  it("names a folder after its last segment, either separator", () => {
    expect(folderPackName("/home/u/MyRP")).toBe("MyRP");
    expect(folderPackName("C:\\Packs\\MyRP")).toBe("MyRP");
  });

  it.each([
    "manifest.json",
    "bp/manifest.json",
    "bp\\manifest.json",
    "bpmanifest.json",
    "bp/xmanifest.json",
    "bp/manifest.json/",
    "bp/manifest.json.bak",
    "",
  ])("tests the last segment of %j without cutting it", (name) => {
    expect(endsWithSegment(name, "manifest.json")).toBe(lastSegment(name) === "manifest.json");
  });
});

describe("add-ons and packs", () => {
  it("finds loose behaviour and resource packs of an add-on", async () => {
    const { packAnalysis, initialAnalyzeResult, stored, type } = await analyzeZip([
      ["MyBP/"],
      ["MyBP/manifest.json", BP],
      ["MyBP/pack_icon.png"],
      ["MyBP/texts/en_US.lang"],
      ["MyRP/manifest.json", RP],
      ["MyRP/pack_icon.png"],
      ["MyRP/texts/languages.json", "[]"],
    ]);
    expect(initialAnalyzeResult).toMatchObject({
      isMcAddon: true,
      mcAddonBPManifestPath: "MyBP/manifest.json",
      mcAddonBPFolderName: "MyBP",
      mcAddonRPManifestPath: "MyRP/manifest.json",
      mcAddonRPFolderName: "MyRP",
    });
    expect(packAnalysis.behaviorPack).toEqual({
      path: "Content/behavior_packs/MyBP/",
      manifest: "MyBP/manifest.json",
      folderName: "MyBP/",
      packIcon: { path: "Content/behavior_packs/MyBP/pack_icon.png", url_blob_path: "", file: null },
      textFiles: ["MyBP/texts/en_US.lang"],
      langJson: "",
    });
    expect(packAnalysis.resourcePack).toMatchObject({
      path: "Content/resource_packs/MyRP/",
      folderName: "MyRP/",
      packIcon: { path: "Content/resource_packs/MyRP/pack_icon.png" },
      langJson: "Content/resource_packs/MyRP/texts/languages.json",
    });
    expect(packAnalysis.pathToReplace).toBe("Content/resource_packs/");
    expect(type).toBe("add_on");
    expect(stored.importFlags).toMatchObject({
      addonPack: true,
      worldBehaviorPack: true,
      worldResourcePack: true,
    });
    expect(stored.importedZipFile).toBeInstanceOf(NativeArchive);
    expect(stored.packFilePath).toBe("/home/u/Pack.mcaddon");
  });

  it("names a resource pack at the top of an archive after the archive, less its extension", async () => {
    const { packAnalysis, type } = await analyzeZip(
      [["manifest.json", RP], ["pack_icon.png"], ["texts/en_US.lang"], ["textures/blocks/stone.png"]],
      "Glow Pack.zip",
    );
    expect(packAnalysis.resourcePack).toMatchObject({
      path: "Content/resource_packs/Glow Pack/",
      folderName: "Glow Pack/",
    });
    expect(packAnalysis.pathToReplace).toBe("Content/resource_packs/Glow Pack/");
    expect(packAnalysis.arts.textureIcon).toMatchObject({
      path: "Content/resource_packs/Glow Pack/pack_icon.png",
    });
    expect(type).toBe("texture");
  });

  it("keeps the later of two behaviour packs with its own text files only", async () => {
    const { packAnalysis } = await analyzeZip([
      ["Content/behavior_packs/A/manifest.json", BP],
      ["Content/behavior_packs/A/texts/en_US.lang"],
      ["Content/behavior_packs/B/manifest.json", BP],
      ["Content/behavior_packs/B/texts/en_US.lang"],
    ]);
    expect(packAnalysis.behaviorPack).toMatchObject({
      path: "Content/behavior_packs/B",
      manifest: "Content/behavior_packs/B/manifest.json",
      folderName: "B",
      textFiles: ["Content/behavior_packs/B/texts/en_US.lang"],
    });
  });

  it.each([
    ["a skin module", manifest("skin_pack")],
    ["no modules", JSON.stringify({ header: {} })],
  ])("offers nothing for a loose manifest with %s", async (_case, text) => {
    const { packAnalysis, stored, type } = await analyzeZip([["Stuff/manifest.json", text], ["Stuff/a.txt"]]);
    expect(packAnalysis.hasBehaviorPack).toBe(false);
    expect(packAnalysis.behaviorPack.manifest).toBe("");
    expect(Object.values(stored.importFlags).some(Boolean)).toBe(false);
    expect(type).toBe("none");
  });

  it.each([
    ["at the top of an .mcpack", ""],
    ["in its own folder", "Capes Pack/"],
  ])("takes a skin pack in the game's own form %s by its manifest", async (_case, folder) => {
    const { packAnalysis, initialAnalyzeResult, stored, type } = await analyzeZip(
      [
        [`${folder}manifest.json`, manifest("skin_pack")],
        [`${folder}skins.json`, JSON.stringify({ skins: [] })],
        [`${folder}geometry.json`, "{}"],
        [`${folder}steve_red.png`],
        [`${folder}texts/en_US.lang`, "skinpack.Capes=Capes"],
        [`${folder}texts/languages.json`, '["en_US"]'],
      ],
      "Capes.mcpack",
    );
    expect(type).toBe("skin");
    expect(initialAnalyzeResult.skinPackFolder).toBe(folder.replace(/\/$/, ""));
    expect(packAnalysis.skinPackPaths).toEqual({
      manifest: `${folder}manifest.json`,
      skins_json: `${folder}skins.json`,
      skinFiles: [`${folder}steve_red.png`],
      textFiles: [`${folder}texts/en_US.lang`],
      text_json: `${folder}texts/languages.json`,
    });
    expect(packAnalysis.behaviorPack.textFiles).toEqual([]);
    expect(stored.importFlags.skinPack).toBe(true);
  });

  it.each<[string, string | undefined]>([
    ["no modules", JSON.stringify({ header: {} })],
    ["not JSON", "{ modules: ["],
  ])("a manifest with %s is neither pack, and the error is logged", async (_case, text) => {
    const archive = await openArchive(buildZip([{ name: "manifest.json", data: text }]));
    expect(await checkForBehaviorPack(archive, "manifest.json", "/x.zip")).toBe(false);
    expect(await checkForResourcePack(archive, "manifest.json", "/x.zip")).toBe(false);
    expect(LogManager.error).toHaveBeenCalledWith(
      "[checking] [checkForBehaviorPack] → Error checking behavior pack: ",
      expect.any(Error),
    );
    expect(LogManager.error).toHaveBeenCalledWith(
      "[checking] [checkForResourcePack] → Error checking resource pack: ",
      expect.any(Error),
    );
    expect(LogManager.debug).toHaveBeenCalledWith("|ANALYZE| Behavior Pack Manifest Content", text);
    expect(LogManager.debug).toHaveBeenCalledWith("|ANALYZE| Resource Pack Manifest Content", text);
  });

  it("reads a manifest with a byte-order mark, and a missing entry is no pack", async () => {
    const archive = await openArchive(
      buildZip([{ name: "m/manifest.json", data: `\uFEFF${DYNAMIC_WORLD}` }]),
    );
    expect(await checkForDynamicWorld(archive, "m/manifest.json", "/x.zip")).toBe(true);
    expect(await checkForBehaviorPack(archive, "other/manifest.json", "/x.zip")).toBe(false);
  });
});

describe("real add-on content", () => {
  const SCRIPT_BP = JSON.stringify({
    format_version: 2,
    header: { name: "Scripted", uuid: "b", version: [1, 0, 0] },
    modules: [{ type: "script", language: "javascript", entry: "scripts/main.js", uuid: "s" }],
    dependencies: [{ module_name: "@minecraft/server", version: "1.11.0" }],
  });
  const COMMENTED_RP = `// made with a text editor
{
  /* the header */
  "format_version": 2,
  "header": { "name": "http://example.com//not-a-comment", "uuid": "r", "version": [1, 0, 0] },
  "modules": [ { "type": "resources", "uuid": "m" } ] // the only module
}`;

  it.each<[string, string, boolean, boolean]>([
    ["a script module", SCRIPT_BP, true, false],
    ["a data module", BP, true, false],
    [
      "a resources module with the old client scripts",
      JSON.stringify({ modules: [{ type: "resources" }, { type: "client_data" }] }),
      false,
      true,
    ],
    ["a skin module", manifest("skin_pack"), false, false],
    ["comments", COMMENTED_RP, false, true],
  ])("a manifest with %s is read for what it declares", async (_case, text, behavior, resource) => {
    const archive = await openArchive(buildZip([{ name: "P/manifest.json", data: text }]));
    vi.clearAllMocks();
    expect(await checkForBehaviorPack(archive, "P/manifest.json", "/x.zip")).toBe(behavior);
    expect(await checkForResourcePack(archive, "P/manifest.json", "/x.zip")).toBe(resource);
    // The text is logged at debug level, only under the title of the kind it declares.
    const titles = vi.mocked(LogManager.debug).mock.calls.map(([title]) => title);
    expect(titles).toEqual([
      ...(behavior ? ["|ANALYZE| Behavior Pack Manifest Content"] : []),
      ...(resource ? ["|ANALYZE| Resource Pack Manifest Content"] : []),
    ]);
    expect(LogManager.warn).not.toHaveBeenCalled();
  });

  it("reads a script behaviour pack beside a resource pack as an add-on, whatever the folder order", async () => {
    for (const [bp, rp] of [
      ["A_BP", "Z_RP"],
      ["Z_BP", "A_RP"],
    ]) {
      const { type, packAnalysis } = await analyzeZip([
        [`${rp}/manifest.json`, COMMENTED_RP],
        [`${rp}/pack_icon.png`],
        [`${bp}/manifest.json`, SCRIPT_BP],
        [`${bp}/scripts/main.js`],
      ]);
      expect(type).toBe("add_on");
      expect(packAnalysis.behaviorPack.path).toBe(`Content/behavior_packs/${bp}/`);
      expect(packAnalysis.resourcePack.path).toBe(`Content/resource_packs/${rp}/`);
    }
  });

  it("stages the packs of an add-on repository in their kind folders under their own names", async () => {
    const { type, packAnalysis } = await analyzeZip([
      ["package.json", "{}"],
      ["scripts/main.ts"],
      ["packs/Behaviour/manifest.json", SCRIPT_BP],
      ["packs/Behaviour/pack_icon.png"],
      ["packs/Behaviour/scripts/main.js"],
      ["packs/Behaviour/texts/languages.json", "[]"],
      ["packs/Resource/manifest.json", COMMENTED_RP],
      ["packs/Resource/pack_icon.png"],
      ["packs/Resource/texts/en_US.lang"],
    ]);
    expect(type).toBe("add_on");
    expect(packAnalysis.behaviorPack).toMatchObject({
      path: "Content/behavior_packs/Behaviour/",
      folderName: "Behaviour/",
      manifest: "packs/Behaviour/manifest.json",
      packIcon: { path: "Content/behavior_packs/Behaviour/pack_icon.png" },
      langJson: "Content/behavior_packs/Behaviour/texts/languages.json",
    });
    expect(packAnalysis.resourcePack).toMatchObject({
      path: "Content/resource_packs/Resource/",
      folderName: "Resource/",
      packIcon: { path: "Content/resource_packs/Resource/pack_icon.png" },
      textFiles: ["packs/Resource/texts/en_US.lang"],
    });
  });

  it("reads an .mcaddon of nested .mcpack files as the add-on it holds", async () => {
    const mcpack = (entries: Record<string, string>) =>
      buildZip(Object.entries(entries).map(([name, data]) => ({ name, data })));
    const addon = buildZip([
      { name: "Scripted BP.mcpack", data: mcpack({ "manifest.json": SCRIPT_BP, "scripts/main.js": "//" }) },
      { name: "Scripted RP.mcpack", data: mcpack({ "manifest.json": COMMENTED_RP, "pack_icon.png": "png" }) },
    ]);
    const source = await nestedSource("/u/Scripted.mcaddon", addon);
    const stored: StoredAnalysis[] = [];
    const { packAnalysis } = await analyzePackFile(source, "NORMAL", {
      storeAnalysis: (s) => stored.push(s),
    });
    expect(getPackTypeFromAnalysis(packAnalysis)).toBe("add_on");
    expect(packAnalysis.behaviorPack.path).toBe("Content/behavior_packs/Scripted BP/");
    expect(packAnalysis.resourcePack.packIcon?.path).toBe("Content/resource_packs/Scripted RP/pack_icon.png");
    const archive = stored[0].importedZipFile;
    expect(await archive?.readText("Scripted BP/scripts/main.js")).toBe("//");
    expect(unpackedArchiveBytes(archive)).not.toBeNull();
  });

  it("refuses an .mcaddon whose nested pack is no archive, storing nothing", async () => {
    const addon = buildZip([
      { name: "Broken.mcpack", data: "not a zip" },
      { name: "RP/manifest.json", data: RP },
    ]);
    const storeAnalysis = vi.fn();
    await expect(
      nestedSource("/u/Broken.mcaddon", addon).then((source) =>
        analyzePackFile(source, "NORMAL", { storeAnalysis }),
      ),
    ).rejects.toThrow("Broken.mcpack");
    expect(storeAnalysis).not.toHaveBeenCalled();
  });

  it("takes the icon beside the manifest, not a picture whose name ends the same", async () => {
    const { packAnalysis } = await analyzeZip([
      ["Content/resource_packs/R/manifest.json", RP],
      ["Content/resource_packs/R/pack_icon.png"],
      ["Content/resource_packs/R/textures/ui/missing_pack_icon.png"],
      ["Content/resource_packs/R/textures/pack_icon.png"],
      ["Content/behavior_packs/B/manifest.json", BP],
      ["Content/behavior_packs/B/pack_icon.png"],
      ["Content/behavior_packs/B/zzz/pack_icon.png"],
    ]);
    expect(packAnalysis.resourcePack.packIcon?.path).toBe("Content/resource_packs/R/pack_icon.png");
    expect(packAnalysis.behaviorPack.packIcon?.path).toBe("Content/behavior_packs/B/pack_icon.png");
  });
});

describe("worlds", () => {
  const template = (worldManifest: string, extra: Entries = []): Entries => [
    ["Content/world_template/manifest.json", worldManifest],
    ["Content/world_template/levelname.txt"],
    ["Content/world_template/world_icon.jpeg"],
    ["Content/world_template/resource_packs/R/manifest.json", RP],
    ["Content/world_template/resource_packs/R/pack_icon.png"],
    ...extra,
  ];

  // The package's own layout, a template folder as repositories keep it, a world file's top.
  it.each(["Content/world_template/", "world_template/", ""])(
    "takes a world under %j whose only pack is a resource pack for a world carrying it",
    async (root) => {
      const { packAnalysis, type, stored } = await analyzeZip(
        [
          [`${root}manifest.json`, WORLD],
          [`${root}levelname.txt`],
          [`${root}level.dat`],
          [`${root}world_icon.jpeg`],
          [`${root}resource_packs/R/manifest.json`, RP],
          [`${root}resource_packs/R/pack_icon.png`],
        ],
        "Keep.zip",
      );
      expect(type).toBe("world");
      expect(packAnalysis).toMatchObject({ isWorldPack: true, isTexturePack: false, hasResourcePack: true });
      // The world's part is its own folder, whatever lies beside it.
      expect(packAnalysis.worldPackFilePaths).toMatchObject({
        manifest: `${root}manifest.json`,
        path: root,
        world_icon: { path: "Content/world_template/world_icon.jpeg" },
      });
      expect(packAnalysis.resourcePack.packIcon?.path).toBe(
        "Content/world_template/resource_packs/R/pack_icon.png",
      );
      expect(packAnalysis.arts.textureIcon).toBeNull();
      expect(stored.importFlags).toMatchObject({ worldPack: true, worldResourcePack: true });
    },
  );

  it("takes a world that allows a random seed for a dynamic world", async () => {
    const { packAnalysis, stored } = await analyzeZip(template(DYNAMIC_WORLD));
    expect(packAnalysis).toMatchObject({ isDynamicWorldPack: true, isWorldPack: false });
    expect(stored.importFlags).toMatchObject({ dynamicWorldPack: true, worldPack: false });
  });

  it.each([
    [WORLD, "mashup"],
    [DYNAMIC_WORLD, "texture_skin"],
  ])("keeps a texture pack beside a world with a skin pack a texture pack", async (world, expected) => {
    const { type, packAnalysis } = await analyzeZip(
      template(world, [
        ["Content/skin_pack/manifest.json", manifest("skin_pack")],
        ["Content/resource_packs/T/manifest.json", RP],
      ]),
    );
    expect(packAnalysis.isTexturePack).toBe(true);
    expect(type).toBe(expected);
  });

  it("reads a world template with its packs as a world whatever the entry order", async () => {
    const entries: Entries = [
      ["Content/world_template/manifest.json", WORLD],
      ["Content/world_template/behavior_packs/B/manifest.json", BP],
      ["Content/world_template/resource_packs/R/manifest.json", RP],
      ["Content/world_template/level.dat"],
    ];
    const orders = [entries, [...entries].reverse(), [entries[1], entries[3], entries[2], entries[0]]];
    for (const order of orders) {
      const { type, packAnalysis } = await analyzeZip(order);
      expect(type).toBe("world");
      expect(packAnalysis).toMatchObject({
        hasBehaviorPack: true,
        hasResourcePack: true,
        isAddonPack: false,
      });
    }
  });

  it("keeps each world pack's language files with that pack", async () => {
    const { packAnalysis } = await analyzeZip([
      ["Content/world_template/manifest.json", WORLD],
      ["Content/world_template/level.dat"],
      ["Content/world_template/resource_packs/R1/manifest.json", RP],
      ["Content/world_template/resource_packs/R1/texts/en_US.lang"],
      ["Content/world_template/resource_packs/R1/texts/de_DE.lang"],
      ["Content/world_template/resource_packs/R2/manifest.json", RP],
      ["Content/world_template/resource_packs/R2/texts/en_US.lang"],
    ]);
    expect(packAnalysis.resourcePack).toMatchObject({
      folderName: "R2",
      textFiles: ["Content/world_template/resource_packs/R2/texts/en_US.lang"],
    });
  });

  // A world file's top, a repository's download zip of a world, and of its template folder.
  it.each([
    ["", "Content/world_template/"],
    ["battle-main/", "battle-main/"],
    ["battle-main/world_template/", "battle-main/"],
  ])("places the files of a world below %j without Content below the world template", async (root, cut) => {
    const { packAnalysis, initialAnalyzeResult, type } = await analyzeZip(
      [
        [`${root}levelname.txt`],
        [`${root}level.dat`],
        [`${root}world_icon.jpeg`],
        [`${root}db/CURRENT`],
        [`${root}behavior_packs/b/manifest.json`, BP],
        [`${root}behavior_packs/b/pack_icon.png`],
        [`${root}texts/en_US.lang`],
      ],
      "My World.mcworld",
    );
    expect(initialAnalyzeResult.hasMcTemplateFormat).toBe(!root.includes("world_template/"));
    expect(packAnalysis.defaultPackName).toBe("My World");
    // The staging copy cuts this from every name.
    expect(packAnalysis.pathToReplace).toBe(cut);
    // The readers read the source's own names; the icons are where the copy stages them.
    expect(packAnalysis.worldPackFilePaths).toMatchObject({
      path: root,
      world_icon: { path: "Content/world_template/world_icon.jpeg" },
      textFiles: [`${root}texts/en_US.lang`],
    });
    expect(packAnalysis.behaviorPack).toMatchObject({
      manifest: `${root}behavior_packs/b/manifest.json`,
      folderName: "b",
      packIcon: { path: "Content/world_template/behavior_packs/b/pack_icon.png" },
    });
    expect(type).toBe("world");
  });

  // A repository's template with no level name, its packs beside it rather than inside.
  it.each([
    ["both packs", true],
    ["only the resource pack", false],
  ])("reads a world template with %s beside it as a world carrying them", async (_label, withBehavior) => {
    const { packAnalysis, initialAnalyzeResult, type } = await analyzeZip(
      [
        ["world_template/manifest.json", WORLD],
        ["world_template/level.dat"],
        ["world_template/world_behavior_packs.json", "[]"],
        ["world_template/world_resource_packs.json", "[]"],
        ...(withBehavior ? ([["behaviors/manifest.json", BP], ["behaviors/pack_icon.png"]] as Entries) : []),
        ["resources/manifest.json", RP],
        ["resources/pack_icon.png"],
        ["resources/texts/en_US.lang"],
      ],
      "repo.zip",
    );
    expect(type).toBe("world");
    expect(initialAnalyzeResult.worldBesidePacks).toEqual({
      behaviorPack: withBehavior ? "behaviors" : null,
      resourcePack: "resources",
    });
    expect(packAnalysis).toMatchObject({ isWorldPack: true, isTexturePack: false, isAddonPack: false });
    expect(packAnalysis.worldPackFilePaths).toMatchObject({
      manifest: "world_template/manifest.json",
      path: "world_template/",
    });
    expect(packAnalysis.resourcePack).toMatchObject({
      manifest: "resources/manifest.json",
      path: "resources/",
      folderName: "resources",
      textFiles: ["resources/texts/en_US.lang"],
      packIcon: { path: "Content/world_template/resource_packs/resources/pack_icon.png" },
    });
    expect(packAnalysis.hasBehaviorPack).toBe(withBehavior);
  });

  it("records no pack beside a world it does not read (no level name, no world template manifest)", async () => {
    const { packAnalysis, type } = await analyzeZip(
      [
        ["world_template/manifest.json", BP.replace("data", "unknown_module")],
        ["world_template/level.dat"],
        ["behaviors/manifest.json", BP],
        ["resources/manifest.json", RP],
      ],
      "repo.zip",
    );
    expect(packAnalysis).toMatchObject({
      isWorldPack: false,
      hasBehaviorPack: false,
      hasResourcePack: false,
    });
    expect(type).toBe("none");
  });
});
