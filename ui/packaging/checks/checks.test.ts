import { describe, expect, it } from "vitest";
import { ImportType, PackType } from "@/model/enums";
import { must } from "@/test/must";
import type { AddonPack, Arts, PackPart, SkinPack, WorldPack } from "@/model/types";
import {
  checkAddonPack,
  checkArtFiles,
  checkMapFilesAndForms,
  checkSkinFilesAndForms,
  checkTextureFilesAndForms,
} from "./checks";
import {
  art,
  fullArts,
  namedAddonPack,
  namedSkinPack,
  namedTexturePack,
  namedWorldPack,
  skin,
  text,
} from "./checkFixtures";

const failure = (message: string, type?: string) =>
  type ? { success: false, message, type } : { success: false, message };
const PASS = { success: true };
const invalid = (type: string) => failure("pack.errors.partNeedsValidVersion", type);
const engine = (type: string) => failure("pack.errors.partNeedsValidEngineVersion", type);

describe("checkArtFiles", () => {
  const run = (packType: PackType, change: (arts: Arts) => void = () => {}) => {
    const arts = fullArts();
    change(arts);
    const { keyArt, partnerArt, marketingArts, storeArts, panorama, packIcon } = arts;
    return checkArtFiles(packType, keyArt, partnerArt, marketingArts, storeArts, panorama, packIcon);
  };
  const emptyAll = (arts: Arts) => Object.assign(arts, { keyArt: null, partnerArt: null, marketingArts: [] });

  it.each<[string, PackType, (arts: Arts) => void, object]>([
    ["a complete world", PackType.WORLD, () => {}, PASS],
    ["type none, before anything else", PackType.NONE, emptyAll, failure("Pack type is NONE")],
    [
      "no key art, before the partner art",
      PackType.SKIN,
      emptyAll,
      failure("pack.errors.keyArtFileNotFound"),
    ],
    [
      "no partner art",
      PackType.SKIN,
      (a) => (a.partnerArt = null),
      failure("pack.errors.partnerArtFileNotFound"),
    ],
    [
      "a plain skin pack without the rest",
      PackType.SKIN,
      (a) => Object.assign(a, { marketingArts: [], storeArts: [], panorama: null, packIcon: null }),
      PASS,
    ],
    [
      "four marketing arts",
      PackType.TEXTURE_SKIN,
      (a) => a.marketingArts.pop(),
      failure("pack.errors.marketingArtsNotEnough"),
    ],
    [
      "a missing marketing list",
      PackType.WORLD,
      (a) => ((a as { marketingArts?: unknown }).marketingArts = undefined),
      failure("pack.errors.marketingArtsNotEnough"),
    ],
    ["four store arts", PackType.MASHUP, (a) => a.storeArts.pop(), failure("pack.errors.storeArtsNotEnough")],
    [
      "a world skin without a panorama",
      PackType.WORLD_SKIN,
      (a) => (a.panorama = null),
      failure("pack.errors.panoramaNotFound"),
    ],
    ["a texture pack without a panorama", PackType.TEXTURE_PACK, (a) => (a.panorama = null), PASS],
    [
      "a texture skin without a panorama",
      PackType.TEXTURE_SKIN,
      (a) => (a.panorama = null),
      failure("pack.errors.panoramaNotFound"),
    ],
    ["a world without a pack icon", PackType.WORLD, (a) => (a.packIcon = null), PASS],
    ["a world skin without a pack icon", PackType.WORLD_SKIN, (a) => (a.packIcon = null), PASS],
    [
      "a world texture without a pack icon",
      PackType.WORLD_TEXTURE,
      (a) => (a.packIcon = null),
      failure("pack.errors.packIconNotFound"),
    ],
    [
      "a dynamic world without a pack icon",
      PackType.DYNAMIC_WORLD,
      (a) => (a.packIcon = null),
      failure("pack.errors.packIconNotFound"),
    ],
    [
      "an add-on without a pack icon",
      PackType.ADD_ON,
      (a) => (a.packIcon = null),
      failure("pack.errors.packIconNotFound"),
    ],
  ])("%s", (_, packType, change, expected) => {
    expect(run(packType, change)).toEqual(expected);
  });

  it("accepts exactly five screenshots and counts more as enough", () => {
    expect(run(PackType.ADD_ON, (a) => a.storeArts.push(art()))).toEqual(PASS);
    expect(run(PackType.ADD_ON, (a) => a.marketingArts.splice(0, 1, art()))).toEqual(PASS);
  });
});

describe("checkSkinFilesAndForms", () => {
  const run = (packType: PackType, change: (pack: SkinPack) => void, count = 6) => {
    const pack = namedSkinPack(count);
    change(pack);
    return checkSkinFilesAndForms(pack, packType);
  };
  const none = () => {};

  it.each<[string, PackType, number, (pack: SkinPack) => void, object]>([
    ["six skins", PackType.SKIN, 6, none, PASS],
    [
      "five skins in a plain skin pack",
      PackType.SKIN,
      5,
      none,
      failure("pack.errors.skinPackNeedsMoreSkins"),
    ],
    ["one skin beside a texture pack", PackType.TEXTURE_SKIN, 1, none, PASS],
    ["no skins in a mash-up", PackType.MASHUP, 0, none, PASS],
    [
      "the count before the name",
      PackType.SKIN,
      5,
      (p) => (p.texts = []),
      failure("pack.errors.skinPackNeedsMoreSkins"),
    ],
    ["no texts", PackType.SKIN, 6, (p) => (p.texts = []), failure("pack.errors.skinPackNeedsName")],
    [
      "a missing texts list",
      PackType.SKIN,
      6,
      (p) => ((p as { texts?: unknown }).texts = undefined),
      failure("pack.errors.skinPackNeedsName"),
    ],
    [
      "an unnamed first text beside a named English one",
      PackType.SKIN,
      6,
      (p) => (p.texts = [text("fr_FR.lang", ""), text("en_US.lang", "Skins")]),
      failure("pack.errors.skinPackNeedsName"),
    ],
    ["a blank name", PackType.SKIN, 6, (p) => (p.texts[0].packName = " "), PASS],
    [
      "an empty version list",
      PackType.SKIN,
      6,
      (p) => (p.manifest.header.version = []),
      failure("pack.errors.skinPackNeedsVersion"),
    ],
    [
      "an empty version text",
      PackType.SKIN,
      6,
      (p) => ((p.manifest.header as { version: unknown }).version = ""),
      failure("pack.errors.skinPackNeedsVersion"),
    ],
    [
      "a missing header",
      PackType.SKIN,
      6,
      (p) => ((p.manifest as { header?: unknown }).header = undefined),
      failure("pack.errors.skinPackNeedsVersion"),
    ],
    [
      "a version typed as 1.2 (the field drops the dot)",
      PackType.SKIN,
      6,
      (p) => (p.manifest.header.version = [1, 2]),
      failure("pack.errors.skinPackNeedsVersion"),
    ],
    [
      "a version text",
      PackType.SKIN,
      6,
      (p) => ((p.manifest.header as { version: unknown }).version = "1.0.0"),
      PASS,
    ],
    ["70 skins", PackType.SKIN, 70, none, PASS],
    ["71 skins", PackType.SKIN, 71, none, failure("pack.errors.skinPackTooManySkins")],
    [
      "71 skins beside a texture pack",
      PackType.TEXTURE_SKIN,
      71,
      none,
      failure("pack.errors.skinPackTooManySkins"),
    ],
    ["a skin named with a blank", PackType.SKIN, 6, (p) => (p.skinList[3].name = " "), PASS],
    [
      "an unnamed skin",
      PackType.SKIN,
      6,
      (p) => (p.skinList[3].name = ""),
      failure("pack.errors.skinPackSkinNeedsName"),
    ],
    ["two free skins", PackType.SKIN, 6, (p) => p.skinList.push(skin("a", "free"), skin("b", "free")), PASS],
    [
      "three free skins",
      PackType.SKIN,
      6,
      (p) => p.skinList.push(skin("a", "free"), skin("b", "free"), skin("c", "free")),
      failure("pack.errors.exceededMaxFreeSkins"),
    ],
  ])("%s", (_, packType, count, change, expected) => {
    expect(run(packType, change, count)).toEqual(expected);
  });

  it("needs a skin pack", () => {
    expect(checkSkinFilesAndForms(null, PackType.SKIN)).toEqual(failure("pack.errors.skinPackUndefined"));
  });
});

describe("checkMapFilesAndForms", () => {
  const run = (change: (group: WorldPack) => void) => {
    const group = namedWorldPack();
    change(group);
    return checkMapFilesAndForms(group);
  };
  const W = "common.worldPack";
  const RP = "common.rp";
  const BP = "common.bp";
  const noTexts = (part: PackPart | undefined) => ((part as { texts?: unknown }).texts = undefined);

  it.each<[string, (group: WorldPack) => void, object]>([
    ["a complete world with both packs", () => {}, PASS],
    [
      "a world without packs",
      (g) => Object.assign(g, { resourcePack: undefined, behaviorPack: undefined }),
      PASS,
    ],
    ["a world without a texts list", (g) => noTexts(g.world), failure("pack.errors.needsATextFile", W)],
    [
      "a world with an empty texts list",
      (g) => (g.world.texts = []),
      failure("pack.errors.mapPackNeedsName", W),
    ],
    [
      "a named French text before an unnamed English one",
      (g) => (g.world.texts = [text("fr_FR.lang", "Monde"), text("en_US.lang", "")]),
      failure("pack.errors.mapPackNeedsName", W),
    ],
    [
      "the English text found in any case",
      (g) => (g.world.texts = [text("fr_FR.lang", ""), text("EN_us.LANG", "World")]),
      PASS,
    ],
    [
      "no English text: the first one counts",
      (g) => (g.world.texts = [text("fr_FR.lang", ""), text("de_DE.lang", "Welt")]),
      failure("pack.errors.mapPackNeedsName", W),
    ],
    [
      "a hole where the default text should be",
      (g) => (g.world.texts = [null as never]),
      failure("pack.errors.mapPackNeedsName", W),
    ],
    [
      "a world without a description",
      (g) => (g.world.texts[0].packDescription = ""),
      failure("pack.errors.mapPackNeedsDescription", W),
    ],
    ["a blank description", (g) => (g.world.texts[0].packDescription = "  "), PASS],
    ["a world from a folder without a packed file", (g) => (g.world.importType = ImportType.FOLDER), PASS],
    [
      "a world from a file whose packed file is gone",
      (g) => (g.world.importType = ImportType.FILE),
      failure("pack.errors.mapPackNeedsFile", W),
    ],
    [
      "a world from a file that still has it",
      (g) => Object.assign(g.world, { importType: ImportType.FILE, file: new File([], "w.mcworld") }),
      PASS,
    ],
    [
      "the world before its packs",
      (g) => ((g.world.texts = []), (must(g.resourcePack).texts = [])),
      failure("pack.errors.mapPackNeedsName", W),
    ],
    [
      "a resource pack without a description",
      (g) => (must(g.resourcePack).texts[0].packDescription = ""),
      failure("pack.errors.mapPackNeedsDescription", RP),
    ],
    [
      "the resource pack before the behaviour pack",
      (g) => (noTexts(g.resourcePack), noTexts(g.behaviorPack)),
      failure("pack.errors.needsATextFile", RP),
    ],
    [
      "a behaviour pack without a name",
      (g) => (must(g.behaviorPack).texts[0].packName = ""),
      failure("pack.errors.mapPackNeedsName", BP),
    ],
    [
      "a behaviour pack from a file without it",
      (g) => (must(g.behaviorPack).importType = ImportType.FILE),
      failure("pack.errors.mapPackNeedsFile", BP),
    ],
    [
      "a world started on the home page, not loaded yet, before its empty name",
      (g) => ((g.world.importType = ImportType.UNKNOWN), (g.world.texts[0].packName = "")),
      failure("pack.errors.partNotLoaded", W),
    ],
    [
      "a resource pack not loaded yet",
      (g) => (must(g.resourcePack).importType = ImportType.UNKNOWN),
      failure("pack.errors.partNotLoaded", RP),
    ],
  ])("%s", (_, change, expected) => {
    expect(run(change)).toEqual(expected);
  });

  // Typed into the cards: "1.2." stores [1, 2, NaN], "1.21" [1, 21], an emptied field [NaN].
  it.each<[string, (group: WorldPack) => void, object]>([
    ["a world version 1.2.", (g) => (g.world.manifest.header.version = [1, 2, Number.NaN]), invalid(W)],
    ["a world version of two numbers", (g) => (g.world.manifest.header.version = [1, 2]), invalid(W)],
    [
      "a world version stored as null",
      (g) => (g.world.manifest.header.version = [1, 2, null as never]),
      invalid(W),
    ],
    ["a game version 1.21", (g) => (g.world.manifest.header.base_game_version = [1, 21]), engine(W)],
    ["an empty game version", (g) => (g.world.manifest.header.base_game_version = []), engine(W)],
    ["no game version at all", (g) => delete g.world.manifest.header.base_game_version, PASS],
    [
      "an emptied behaviour pack version",
      (g) => (must(g.behaviorPack).manifest.header.version = [Number.NaN]),
      invalid(BP),
    ],
    [
      "an empty resource pack version",
      (g) => (must(g.resourcePack).manifest.header.version = []),
      invalid(RP),
    ],
    [
      "a pack engine version 1.21",
      (g) => (must(g.resourcePack).manifest.header.min_engine_version = [1, 21]),
      engine(RP),
    ],
    [
      "a dotted text version",
      (g) => ((g.world.manifest.header as { version: unknown }).version = "2.0.1"),
      PASS,
    ],
  ])("%s", (_, change, expected) => {
    expect(run(change)).toEqual(expected);
  });

  it.each([null, undefined, {} as WorldPack])("needs a world group with a world (%s)", (group) => {
    expect(checkMapFilesAndForms(group)).toEqual(failure("pack.errors.mapPackUndefined"));
  });
});

describe("checkTextureFilesAndForms", () => {
  const run = (change: (pack: PackPart) => void) => {
    const pack = namedTexturePack();
    change(pack);
    return checkTextureFilesAndForms(pack);
  };

  it.each<[string, (pack: PackPart) => void, object]>([
    ["a complete texture pack", () => {}, PASS],
    ["no texts", (p) => (p.texts = []), failure("pack.errors.resourcePackNeedsName")],
    [
      "an unnamed first text",
      (p) => (p.texts = [text("fr_FR.lang", ""), text("en_US.lang", "Textures")]),
      failure("pack.errors.resourcePackNeedsName"),
    ],
    [
      "the default empty version",
      (p) => (p.manifest.header.version = []),
      failure("pack.errors.resourcePackNeedsVersion"),
    ],
    [
      "a version emptied on the page",
      (p) => (p.manifest.header.version = [Number.NaN]),
      failure("pack.errors.resourcePackNeedsVersion"),
    ],
    [
      "a version typed as 1.2.",
      (p) => (p.manifest.header.version = [1, 2, Number.NaN]),
      failure("pack.errors.resourcePackNeedsVersion"),
    ],
    [
      "a texture pack not loaded yet, before its empty name",
      (p) => ((p.importType = ImportType.UNKNOWN), (p.texts = [])),
      failure("pack.errors.partNotLoaded", "home.texturePack"),
    ],
    ["no modules", (p) => (p.manifest.modules = []), failure("pack.errors.resourcePackNeedsModules")],
    [
      "a missing module list",
      (p) => ((p.manifest as { modules?: unknown }).modules = undefined),
      failure("pack.errors.resourcePackNeedsModules"),
    ],
    [
      "a module with an empty type",
      (p) => p.manifest.modules.push({ type: "", uuid: "", version: [] }),
      failure("pack.errors.resourcePackModuleNeedsType"),
    ],
    [
      "a module without a type",
      (p) => p.manifest.modules.push({ uuid: "" } as never),
      failure("pack.errors.resourcePackModuleNeedsType"),
    ],
    [
      "no manifest at all",
      (p) => ((p as { manifest?: unknown }).manifest = undefined),
      failure("pack.errors.resourcePackNeedsVersion"),
    ],
  ])("%s", (_, change, expected) => {
    expect(run(change)).toEqual(expected);
  });

  it("needs a texture pack", () => {
    expect(checkTextureFilesAndForms(null)).toEqual(failure("pack.errors.resourcePackUndefined"));
  });
});

describe("checkAddonPack", () => {
  const run = (change: (pack: AddonPack) => void) => {
    const pack = namedAddonPack();
    change(pack);
    return checkAddonPack(pack);
  };
  const noTexts = (part: PackPart) => ((part as { texts?: unknown }).texts = undefined);

  it.each<[string, (pack: AddonPack) => void, object]>([
    ["a complete add-on", () => {}, PASS],
    [
      "packs without texts lists go unchecked",
      (p) => (
        noTexts(p.resourcePack),
        noTexts(p.behaviorPack),
        (p.resourcePack.importType = ImportType.FILE)
      ),
      PASS,
    ],
    [
      "an empty resource texts list",
      (p) => (p.resourcePack.texts = []),
      failure("pack.errors.mapPackNeedsName", "common.rp"),
    ],
    [
      "the first text counts, not the English one",
      (p) => (p.resourcePack.texts = [text("fr_FR.lang", ""), text("en_US.lang", "Resources")]),
      failure("pack.errors.mapPackNeedsName", "common.rp"),
    ],
    [
      "a resource pack without a description",
      (p) => (p.resourcePack.texts[0].packDescription = ""),
      failure("pack.errors.mapPackNeedsDescription", "common.rp"),
    ],
    [
      "a resource pack from a file without it",
      (p) => (p.resourcePack.importType = ImportType.FILE),
      failure("pack.errors.mapPackNeedsFile", "common.rp"),
    ],
    [
      "the resource pack before the behaviour pack",
      (p) => ((p.resourcePack.texts = []), (p.behaviorPack.texts = [])),
      failure("pack.errors.mapPackNeedsName", "common.rp"),
    ],
    [
      "a behaviour pack without a name",
      (p) => (p.behaviorPack.texts[0].packName = ""),
      failure("pack.errors.mapPackNeedsName", "common.bp"),
    ],
    [
      "an add-on resource pack not loaded yet",
      (p) => (p.resourcePack.importType = ImportType.UNKNOWN),
      failure("pack.errors.partNotLoaded", "common.rp"),
    ],
    [
      "an emptied behaviour pack version",
      (p) => (p.behaviorPack.manifest.header.version = []),
      invalid("common.bp"),
    ],
    [
      "a behaviour pack engine version 1.21",
      (p) => (p.behaviorPack.manifest.header.min_engine_version = [1, 21]),
      engine("common.bp"),
    ],
    [
      "a behaviour pack without a resource pack",
      (p) => (((p as { resourcePack?: unknown }).resourcePack = undefined), (p.behaviorPack.texts = [])),
      failure("pack.errors.mapPackNeedsName", "common.bp"),
    ],
  ])("%s", (_, change, expected) => {
    expect(run(change)).toEqual(expected);
  });

  it("needs an add-on part", () => {
    expect(checkAddonPack(null)).toEqual(failure("pack.errors.addonPackUndefined"));
  });
});
