import type { CreationType, ImportType, PackType, ProjectAuthorsSelectedType } from "./enums";
import type { InitialAnalyzeResult, PackAnalysis } from "./analysis";

export type { InitialAnalyzeResult, PackAnalysis } from "./analysis";

/**
 * An image or archive held in memory: the bytes with a name and a media type.
 * A DOM `File`, so it serialises as an empty record in `project.json`.
 */
export type InMemoryFile = File;

/** One image slot of a project. */
export interface Art {
  /** In-app address of the image shown. */
  url_blob_path: string;
  file: InMemoryFile | null;
  /** The image file on disk; empty until the importer or packaging sets it. */
  path: string;
  /** In-app address of a file on disk. */
  virtual_path: string;
  /** Absolute path on disk. */
  local_path?: string;
  /** "256x256", "64x64" or width and height joined by "x". */
  size?: string;
  /** Marketing screenshots only. */
  favorite?: boolean;
  /** Shared by a marketing screenshot and the store screenshot made from it. */
  pair_id?: string;
}

export interface Arts {
  keyArt: Art | null;
  partnerArt: Art | null;
  panorama: Art | null;
  packIcon: Art | null;
  thumbnail: Art | null;
  worldIcon: Art | null;
  resourcePackIcon: Art | null;
  behaviorPackIcon: Art | null;
  textureIcon: Art | null;
  marketingArts: Art[];
  storeArts: Art[];
  customKeyArt?: boolean;
  customPartnerArt?: boolean;
  customPanorama?: boolean;
}

export interface Translation {
  key: string;
  value: string;
}

/** One ".lang" file of a pack. */
export interface PackText {
  /** The file name, for example "en_US.lang". */
  packTextLanguage: string;
  packName: string;
  packDescription: string;
  /**
   * Lines the program adds or sets. An imported pack's other lines are not
   * held here: they stay in its language file, which travels with the pack.
   */
  translations: Translation[];
  /**
   * Read from the file of this name in the `texts/` folder of a pack whose
   * files travel into the package: the writer edits that file in place.
   */
  inPack?: boolean;
}

export interface ManifestHeader {
  name?: string;
  description?: string;
  uuid: string;
  /** Three integers, or empty when not set. */
  version: number[];
  min_engine_version?: number[];
  base_game_version?: number[];
  lock_template_options?: boolean;
  allow_random_seed?: boolean;
  pack_scope?: string;
  [key: string]: unknown;
}

export interface ManifestModule {
  type: string;
  uuid: string;
  version: number[];
  [key: string]: unknown;
}

export interface ManifestDependency {
  uuid?: string;
  module_name?: string;
  version: number[] | string;
  [key: string]: unknown;
}

export interface ManifestMetadata {
  authors?: string[];
  license?: string;
  url?: string;
  product_type?: string;
  [key: string]: unknown;
}

/** The game's `manifest.json` record; keys the program does not use are carried over. */
export interface Manifest {
  format_version: number;
  header: ManifestHeader;
  modules: ManifestModule[];
  dependencies?: ManifestDependency[];
  metadata?: ManifestMetadata;
  capabilities?: string[];
  [key: string]: unknown;
}

/**
 * A part of an archive on disk, packed natively into the package folder when
 * the package is written: a large part's bytes never enter the page.
 */
export interface ArchivePart {
  /** The archive as the user chose it. */
  archivePath: string;
  /** The entries below this path make up the part, named without it. */
  partPath: string;
  /** Entries whose names contain one of these stay out. */
  exclusions: string[];
}

/** One world, behaviour pack, resource pack or texture pack. */
export interface PackPart {
  /** The part's packed content; null for parts made here. */
  file: InMemoryFile | ArchivePart | null;
  /** The part's folder relative to the staging folder; empty for parts made here. */
  filePath: string;
  defaultLangIndex: number;
  importType: ImportType;
  texts: PackText[];
  manifest: Manifest;
  /** Name of the pack's folder in the package. */
  folderName?: string;
  /** Resource packs read by the import only. */
  packName?: string;
  /**
   * Folders of the packed part (paths from its top) left out when it is
   * unpacked: a world's own packs that the creator deleted.
   */
  excludedFolders?: string[];
}

export interface WorldPack {
  world: PackPart;
  behaviorPack?: PackPart;
  resourcePack?: PackPart;
}

export interface AddonPack {
  behaviorPack: PackPart;
  resourcePack: PackPart;
}

export type SkinPrice = "paid" | "free";
export type SkinModel = "default" | "slim";

export interface Skin {
  name: string;
  file_name: string;
  /** Path of the texture on disk, or the in-app address of a built-in image. */
  file_path: string;
  url_blob_path: string;
  file: InMemoryFile | null;
  price: SkinPrice;
  /** "default": 4-pixel arms; "slim": 3-pixel arms. */
  model: SkinModel;
  /** The skin's entry in an imported `skins.json`, whole: its capes, animations and the rest travel. */
  entry?: SkinsJsonEntry;
}

export interface SkinsJsonEntry {
  localization_name: string;
  geometry: string;
  texture: string;
  type: string;
  [key: string]: unknown;
}

/** The `skins.json` record; members the program does not use (a pack's "geometry" file) are carried over. */
export interface SkinsJSON {
  skins: SkinsJsonEntry[];
  serialize_name?: string;
  localization_name?: string;
  [key: string]: unknown;
}

export type SkinResolution = "64x64" | "128x128" | "256x256" | "512x512" | "1024x1024";

export interface SkinPack {
  manifest: Manifest;
  skinList: Skin[];
  skinsJSON: SkinsJSON;
  skinResolution: SkinResolution | null;
  texts: PackText[];
  defaultLangIndex: number;
  importType: ImportType;
}

export interface ProjectPaths {
  /** The project folder `Projects/<uuid>` as an absolute path. */
  basePath: string;
  /** The staging folder `out` inside `basePath`. */
  outPath: string;
  /** The archive or folder the project was imported from. */
  fileOrFolderPath: string;
}

/**
 * The one open project, also the content of `project.json`. A part that is
 * absent counts as present: only null means missing.
 */
export interface Project {
  uuid: string;
  packType: PackType;
  addonPack: AddonPack | null;
  /** Milliseconds since the epoch. */
  dateCreated: number;
  dateUpdated: number;
  worldPack: WorldPack | null;
  dynamicWorldPack: WorldPack | null;
  skinPack: SkinPack | null;
  texturePack: PackPart | null;
  arts: Arts;
  paths: ProjectPaths;
  packAnalysis: PackAnalysis | null;
  initialAnalyzeResult: InitialAnalyzeResult | null;
  creationType: CreationType;
}

/** One entry of the game-version list; value and label are the same dotted text. */
export interface VersionOption {
  value: string;
  label: string;
}

/** One release note of the maker's service, held in memory only. */
export interface ChangelogEntry {
  name: string;
  tag_name: string;
  body: string;
  published_at: string;
}

/** The fields of `settings.json`, plus two that live in memory only. */
export interface Settings {
  language: string;
  debug: boolean;
  minecraftVersions: VersionOption[];
  /** Never written to the file. */
  changelogs: ChangelogEntry[];
  /** The start-up has read the settings file or found none; never written. */
  loaded: boolean;
  defaultPartnerArt: Art | null;
  /** Written to the file but not read back. */
  defaultPartnerArtEnabled: boolean;
  autoImportPackIcon: boolean;
  autoImportFile: boolean;
  /** Age in days above which project folders are purged at start. */
  deleteProjectEveryTime: number;
  animatedLayout: boolean;
  projectMetadataAuthors: string[];
  projectMetadataAuthorsSelectedType: ProjectAuthorsSelectedType;
  projectMetadataUrl?: string;
}

/** The record of `Sessions/<uuid>/session.json`; the native layer creates the first four keys. */
export interface Session {
  uuid?: string;
  date?: string;
  changed?: boolean;
  app_data_path?: string;
  project?: Project | null;
  [key: string]: unknown;
}

/** What checks, art actions and import steps return. */
export interface CheckResult {
  success: boolean;
  /** As a rule a text-dictionary key. */
  message?: string;
  type?: string;
  size?: string;
  /** The size a refused image must have, for the {{correctSize}} of the message. */
  correctSize?: string;
  fileName?: string;
}
