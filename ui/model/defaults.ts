import { ImportType, ProjectAuthorsSelectedType } from "./enums";
import type {
  AddonPack,
  Arts,
  Manifest,
  PackPart,
  PackText,
  ProjectPaths,
  Settings,
  SkinPack,
  WorldPack,
} from "./types";

// Every default is built by a factory, so each part made from one is a full
// copy that shares no list or record with the constant or another part.

export function createDefaultText(): PackText {
  return { packTextLanguage: "en_US.lang", packName: "", packDescription: "", translations: [] };
}

export function createDefaultSkinPack(): SkinPack {
  return {
    manifest: {
      format_version: 2,
      header: { name: "pack.name", uuid: "", version: [1, 0, 0] },
      modules: [{ type: "skin_pack", uuid: "", version: [1, 0, 0] }],
      metadata: {},
    },
    skinList: [],
    skinsJSON: { skins: [], serialize_name: "", localization_name: "" },
    skinResolution: null,
    texts: [createDefaultText()],
    defaultLangIndex: 0,
    importType: ImportType.UNKNOWN,
  };
}

function worldManifest(dynamic: boolean): Manifest {
  return {
    format_version: 2,
    header: {
      name: "pack.name",
      description: "pack.description",
      version: [1, 0, 0],
      uuid: "",
      lock_template_options: true,
      base_game_version: [],
      ...(dynamic ? { allow_random_seed: true } : {}),
    },
    modules: [{ type: "world_template", uuid: "", version: [1, 0, 0] }],
    metadata: {},
  };
}

/** The fields every new pack part starts with, before its manifest. */
function partBasics(): Pick<PackPart, "file" | "filePath" | "defaultLangIndex" | "importType" | "texts"> {
  return {
    file: null,
    filePath: "",
    defaultLangIndex: 0,
    importType: ImportType.UNKNOWN,
    texts: [createDefaultText()],
  };
}

function worldPart(dynamic: boolean): PackPart {
  return {
    ...partBasics(),
    manifest: worldManifest(dynamic),
  };
}

export function createDefaultWorldPack(): WorldPack {
  return { world: worldPart(false) };
}

export function createDefaultDynamicWorldPack(): WorldPack {
  return { world: worldPart(true) };
}

export function createDefaultTexturePack(): PackPart {
  return {
    ...partBasics(),
    manifest: {
      format_version: 2,
      header: {
        description: "pack.description",
        name: "pack.name",
        uuid: "",
        version: [],
        min_engine_version: [],
      },
      modules: [{ type: "resources", uuid: "", version: [1, 0, 0] }],
      dependencies: [],
      metadata: {},
    },
    folderName: "Default_Pack",
  };
}

function addonPart(moduleType: "data" | "resources"): PackPart {
  return {
    ...partBasics(),
    folderName: "Default_Pack",
    manifest: {
      format_version: 2,
      header: {
        name: "pack.name",
        description: "pack.description",
        version: [],
        uuid: "",
        min_engine_version: [],
      },
      modules: [{ type: moduleType, uuid: "", version: [] }],
      dependencies: [],
      metadata: { product_type: "addon" },
    },
  };
}

export function createDefaultAddonPack(): AddonPack {
  return { behaviorPack: addonPart("data"), resourcePack: addonPart("resources") };
}

export function createEmptyArts(): Arts {
  return {
    keyArt: null,
    partnerArt: null,
    panorama: null,
    packIcon: null,
    thumbnail: null,
    worldIcon: null,
    resourcePackIcon: null,
    behaviorPackIcon: null,
    textureIcon: null,
    marketingArts: [],
    storeArts: [],
  };
}

export function createEmptyPaths(): ProjectPaths {
  return { basePath: "", outPath: "", fileOrFolderPath: "" };
}

/** Settings as they stand before the file is read. */
export function createDefaultSettings(): Settings {
  return {
    language: "en",
    debug: false,
    minecraftVersions: [],
    changelogs: [],
    loaded: false,
    defaultPartnerArt: null,
    defaultPartnerArtEnabled: false,
    autoImportPackIcon: true,
    autoImportFile: false,
    deleteProjectEveryTime: 5,
    animatedLayout: true,
    projectMetadataAuthors: [],
    projectMetadataAuthorsSelectedType: ProjectAuthorsSelectedType.OVERRIDE,
  };
}

function deepFreeze<T>(value: T): T {
  if (value && typeof value === "object" && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const child of Object.values(value)) deepFreeze(child);
  }
  return value;
}

/** The defaults as constants nothing may change; make parts with the factories above. */
export const DEFAULT_TEXT: Readonly<PackText> = deepFreeze(createDefaultText());
export const DEFAULT_SKIN_PACK: Readonly<SkinPack> = deepFreeze(createDefaultSkinPack());
export const DEFAULT_WORLD_PACK: Readonly<WorldPack> = deepFreeze(createDefaultWorldPack());
export const DEFAULT_DYNAMIC_WORLD_PACK: Readonly<WorldPack> = deepFreeze(createDefaultDynamicWorldPack());
export const DEFAULT_TEXTURE_PACK: Readonly<PackPart> = deepFreeze(createDefaultTexturePack());
export const DEFAULT_ADDON_PACK: Readonly<AddonPack> = deepFreeze(createDefaultAddonPack());
export const DEFAULT_SETTINGS: Readonly<Settings> = deepFreeze(createDefaultSettings());
