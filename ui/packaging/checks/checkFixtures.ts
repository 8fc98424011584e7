// Parts that pass every check, for tests to break one field at a time.
import { ImportType, PackType } from "@/model/enums";
import {
  createDefaultAddonPack,
  createDefaultSkinPack,
  createDefaultTexturePack,
  createDefaultWorldPack,
  createEmptyArts,
  createEmptyPaths,
} from "@/model/defaults";
import type {
  AddonPack,
  Art,
  Arts,
  PackPart,
  PackText,
  Project,
  Skin,
  SkinPack,
  WorldPack,
} from "@/model/types";

export const art = (name = "art"): Art => ({ url_blob_path: name, file: null, path: "", virtual_path: "" });

export function fullArts(): Arts {
  return {
    ...createEmptyArts(),
    keyArt: art("key"),
    partnerArt: art("partner"),
    panorama: art("panorama"),
    packIcon: art("icon"),
    marketingArts: Array.from({ length: 5 }, (_, i) => art(`marketing${i}`)),
    storeArts: Array.from({ length: 5 }, (_, i) => art(`store${i}`)),
  };
}

export const text = (packTextLanguage: string, packName: string, packDescription = "about"): PackText => ({
  packTextLanguage,
  packName,
  packDescription,
  translations: [],
});

export const skin = (name: string, price: Skin["price"] = "paid"): Skin => ({
  name,
  file_name: `${name}.png`,
  file_path: "",
  url_blob_path: "",
  file: null,
  price,
  model: "default",
});

export function namedSkinPack(count = 6): SkinPack {
  const pack = createDefaultSkinPack();
  pack.texts = [text("en_US.lang", "Skins")];
  pack.skinList = Array.from({ length: count }, (_, i) => skin(`skin${i}`));
  return pack;
}

/** A part as an import leaves it: loaded, named, and with versions a manifest can carry. */
function named(part: PackPart, name: string): PackPart {
  const header = { ...part.manifest.header, version: [1, 0, 0] };
  if (header.base_game_version) header.base_game_version = [1, 21, 0];
  if (header.min_engine_version) header.min_engine_version = [1, 21, 0];
  return {
    ...part,
    importType: part.importType === ImportType.UNKNOWN ? ImportType.FOLDER : part.importType,
    manifest: { ...part.manifest, header },
    texts: [text("en_US.lang", name)],
  };
}

export function namedWorldPack(): WorldPack {
  const world = createDefaultWorldPack().world;
  const resources = createDefaultTexturePack();
  return {
    world: named(world, "World"),
    resourcePack: named(resources, "World Resources"),
    behaviorPack: named({ ...resources, importType: ImportType.FOLDER }, "World Behaviour"),
  };
}

export function namedTexturePack(): PackPart {
  const pack = named(createDefaultTexturePack(), "Textures");
  pack.manifest.header.version = [1, 0, 0];
  return pack;
}

export function namedAddonPack(): AddonPack {
  const { behaviorPack, resourcePack } = createDefaultAddonPack();
  return { behaviorPack: named(behaviorPack, "Behaviour"), resourcePack: named(resourcePack, "Resources") };
}

/** A project of the type with the given parts and every art slot filled. */
export function projectOf(packType: PackType, parts: Partial<Project> = {}): Project {
  return {
    uuid: "3f7a1c2e-0d4b-4e8a-9c61-5b2d7e9f0a13",
    packType,
    addonPack: null,
    dateCreated: 1,
    dateUpdated: 1,
    worldPack: null,
    dynamicWorldPack: null,
    skinPack: null,
    texturePack: null,
    arts: fullArts(),
    paths: createEmptyPaths(),
    packAnalysis: null,
    initialAnalyzeResult: null,
    creationType: "new",
    ...parts,
  };
}
