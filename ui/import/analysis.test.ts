import { LogManager } from "@/lib/log/LogManager";
import { buildZip, type ZipInput } from "@/lib/zip";
import { getPackTypeFromAnalysis } from "@/store/model/packType";
import { analyzePackFile, type StoredAnalysis } from "./analyzePackFile";
import { checkForBehaviorPack, checkForDynamicWorld, checkForResourcePack } from "./manifestChecks";
import { NativeArchive } from "./nativeArchive";
import { filePackName, folderPackName } from "./names";
import { openArchive } from "./testArchive";
import type { ImportModalType } from "./types";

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

  it("keeps the later of two behaviour packs and the text files of both", async () => {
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
      textFiles: ["Content/behavior_packs/A/texts/en_US.lang", "Content/behavior_packs/B/texts/en_US.lang"],
    });
  });

  it("takes a loose manifest as a behaviour pack when no pack manifest was named", async () => {
    const { packAnalysis, initialAnalyzeResult } = await analyzeZip([
      ["Stuff/manifest.json", manifest("skin_pack")],
    ]);
    expect(initialAnalyzeResult.mcAddonBPManifestPath).toBe("");
    expect(packAnalysis.hasBehaviorPack).toBe(true);
    expect(packAnalysis.behaviorPack.manifest).toBe("Content/behavior_packs/Stuff/manifest.json");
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
    expect(LogManager.warn).toHaveBeenCalledWith("|ANALYZE| Behavior Pack Manifest Content", text);
    expect(LogManager.warn).toHaveBeenCalledWith("|ANALYZE| Resource Pack Manifest Content", text);
  });

  it("reads a manifest with a byte-order mark, and a missing entry is no pack", async () => {
    const archive = await openArchive(
      buildZip([{ name: "m/manifest.json", data: `\uFEFF${DYNAMIC_WORLD}` }]),
    );
    expect(await checkForDynamicWorld(archive, "m/manifest.json", "/x.zip")).toBe(true);
    expect(await checkForBehaviorPack(archive, "other/manifest.json", "/x.zip")).toBe(false);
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

  it("takes a world template with only a resource pack for a texture pack", async () => {
    const { packAnalysis, type, stored } = await analyzeZip(template(WORLD));
    expect(packAnalysis).toMatchObject({ isWorldPack: true, isTexturePack: true, hasResourcePack: true });
    expect(packAnalysis.worldPackFilePaths).toMatchObject({
      manifest: "Content/world_template/manifest.json",
      path: "Content/world_template/",
      world_icon: { path: "Content/world_template/world_icon.jpeg" },
    });
    expect(packAnalysis.resourcePack.path).toBe("Content/world_template/resource_packs/R");
    expect(packAnalysis.arts.textureIcon).toEqual({
      path: "Content/world_template/resource_packs/R/pack_icon.png",
    });
    expect(type).toBe("texture");
    expect(stored.importFlags).toMatchObject({
      worldPack: true,
      texturePack: true,
      worldResourcePack: false,
    });
  });

  it("takes a world that allows a random seed for a dynamic world", async () => {
    const { packAnalysis, stored } = await analyzeZip(template(DYNAMIC_WORLD));
    expect(packAnalysis).toMatchObject({ isDynamicWorldPack: true, isWorldPack: false });
    expect(stored.importFlags).toMatchObject({ dynamicWorldPack: true, worldPack: false });
  });

  it("takes a dynamic world with a skin pack and a texture pack for a texture skin pack", async () => {
    const { type } = await analyzeZip(
      template(DYNAMIC_WORLD, [["Content/skin_pack/manifest.json", manifest("skin_pack")]]),
    );
    expect(type).toBe("texture_skin");
  });

  it.each<[string, Entries, string]>([
    [
      "packs before the world files",
      [
        ["Content/world_template/behavior_packs/B/manifest.json", BP],
        ["Content/world_template/resource_packs/R/manifest.json", RP],
        ["Content/world_template/level.dat"],
        ["Content/world_template/manifest.json", WORLD],
      ],
      "add_on",
    ],
    [
      "the world's manifest first",
      [
        ["Content/world_template/manifest.json", WORLD],
        ["Content/world_template/behavior_packs/B/manifest.json", BP],
        ["Content/world_template/resource_packs/R/manifest.json", RP],
        ["Content/world_template/level.dat"],
      ],
      "world",
    ],
  ])("the entry order decides a world template with %s", async (_case, entries, type) => {
    expect((await analyzeZip(entries)).type).toBe(type);
  });

  it("places the files of a world archive without Content below the world template", async () => {
    const { packAnalysis, initialAnalyzeResult, type } = await analyzeZip(
      [
        ["levelname.txt"],
        ["level.dat"],
        ["world_icon.jpeg"],
        ["db/CURRENT"],
        ["behavior_packs/b/manifest.json", BP],
        ["behavior_packs/b/pack_icon.png"],
        ["texts/en_US.lang"],
      ],
      "My World.mcworld",
    );
    expect(initialAnalyzeResult).toMatchObject({ hasMcTemplateFormat: true, hasMcWorldFormat: false });
    expect(packAnalysis.defaultPackName).toBe("My World");
    expect(packAnalysis.pathToReplace).toBe("Content/world_template/");
    expect(packAnalysis.worldPackFilePaths).toMatchObject({
      world_icon: { path: "Content/world_template/world_icon.jpeg" },
      textFiles: ["texts/en_US.lang"],
    });
    expect(packAnalysis.behaviorPack).toMatchObject({
      manifest: "behavior_packs/b/manifest.json",
      folderName: "b",
      packIcon: { path: "Content/world_template/behavior_packs/b/pack_icon.png" },
    });
    expect(type).toBe("world");
  });
});
