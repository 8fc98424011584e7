import { isInsideFolder, joinPath, PROJECTS_DIR, STAGING_DIR } from "./paths";
import type { Art, Arts, CheckResult } from "./types";

/** The slots of `Arts` that hold one image. */
export type SingleArtSlot =
  | "keyArt"
  | "partnerArt"
  | "panorama"
  | "packIcon"
  | "thumbnail"
  | "worldIcon"
  | "resourcePackIcon"
  | "behaviorPackIcon"
  | "textureIcon";

/** The slots of `Arts` that hold a list of images. */
export type ArtListSlot = "marketingArts" | "storeArts";

export type ArtSlotName = SingleArtSlot | ArtListSlot;

/** What a slot accepts, and the size named when it refuses an image. */
export interface SizeRule {
  accepts(width: number, height: number): boolean;
  correctSize: string;
}

const exactly = (w: number, h: number, correctSize: string): SizeRule => ({
  accepts: (width, height) => width === w && height === h,
  correctSize,
});

const squareIcon = (correctSize: string): SizeRule => ({
  accepts: (width, height) => (width === 256 && height === 256) || (width === 64 && height === 64),
  correctSize,
});

/** Marketing screenshots, key art and partner art. */
export const SCREENSHOT_RULE = exactly(1920, 1080, "1920 x 1080px");

const RULES: Partial<Record<string, SizeRule>> = {
  worldIcon: exactly(800, 450, "800 x 450px"),
  packIcon: squareIcon("256 x 256px"),
  behaviorPackIcon: squareIcon("64 x 64 or 256 x 256px"),
  resourcePackIcon: squareIcon("64 x 64 or 256 x 256px"),
  textureIcon: squareIcon("64 x 64 or 256 x 256px"),
  // Wider panoramas than the named range are let through on purpose.
  panorama: {
    accepts: (width, height) => width >= 1000 && width <= 4500 && height === 450,
    correctSize: "[1000-4000] x 450px",
  },
};

export function sizeRuleOf(slot: string): SizeRule {
  return RULES[slot] ?? SCREENSHOT_RULE;
}

/** The icons that are stored as PNG. */
export const PNG_ICON_SLOTS: readonly SingleArtSlot[] = [
  "behaviorPackIcon",
  "resourcePackIcon",
  "textureIcon",
];

/** The size of a store screenshot and of the world icon made from the key art. */
export const STORE_ART_WIDTH = 800;
export const STORE_ART_HEIGHT = 450;

/** Most marketing screenshots that an upload marks as favourites. */
export const MAX_FAVOURITE_SCREENSHOTS = 10;

export const DEFAULT_PARTNER_ART_FILE = "defaultPartnerArt.jpg";
/** The folder of the default partner art, under the application data folder. */
export const ASSETS_DIR = "Assets";

/** The text after the last "." of a name, in lower case: "KEY.PNG" is a PNG as "key.png" is. */
export function extensionOf(name: string): string {
  return name.slice(name.lastIndexOf(".") + 1).toLowerCase();
}

/** Whether an upload for the slot is re-encoded as JPEG before its size check. */
export function reencodesAsJpeg(name: string, slot: string): boolean {
  const extension = extensionOf(name);
  if (slot === "worldIcon") return extension === "png";
  return extension === "png" || extension === "jpeg";
}

/** Marketing screenshots must be named as one of these, in any letter case. */
export function isScreenshotName(name: string): boolean {
  return ["jpg", "png", "jpeg"].includes(extensionOf(name));
}

export function iconSizeOf(width: number): "256x256" | "64x64" {
  return width === 256 ? "256x256" : "64x64";
}

export function isDefaultPartnerArtPath(path: string | undefined): boolean {
  return (path ?? "").includes(DEFAULT_PARTNER_ART_FILE);
}

export function sizeRefusal(correctSize: string, fileName: string): CheckResult {
  return {
    success: false,
    message: "project.views.art.errors.imageDifferentSize",
    correctSize,
    fileName,
  };
}

export const failure = (message: string): CheckResult => ({ success: false, message });

/**
 * The art's file on disk, absolute or relative to the application data
 * folder: its `local_path`, else its `path`, which the importer sets relative
 * to the staging folder. Null when it has none.
 */
export function artFileOnDisk(art: Art, projectUuid: string): string | null {
  if (art.local_path) return art.local_path;
  if (!art.path) return null;
  if (art.path.startsWith("/")) return art.path;
  return joinPath(PROJECTS_DIR, projectUuid, STAGING_DIR, art.path);
}

/**
 * An art path resolved against the application data folder, or null when it
 * leads outside that folder: paths come from project files, which must never
 * make us delete files elsewhere.
 */
export function insideAppData(appData: string, path: string): string | null {
  const full = path.startsWith("/") ? path : joinPath(appData, path);
  return isInsideFolder(full, appData) ? full : null;
}

/** The icons and screenshots a world part brings, taken out with it. */
export const WORLD_ART_SLOTS: readonly SingleArtSlot[] = [
  "panorama",
  "worldIcon",
  "behaviorPackIcon",
  "resourcePackIcon",
];

/** The store art every project type has, taken out with the part that gave the project its type. */
export const STORE_ART_SLOTS: readonly SingleArtSlot[] = ["keyArt", "partnerArt", "packIcon", "thumbnail"];

/** Every single-image slot, in the order the reset goes through them. */
export const SINGLE_ART_SLOTS: readonly SingleArtSlot[] = [
  "keyArt",
  "partnerArt",
  "panorama",
  "packIcon",
  "worldIcon",
  "resourcePackIcon",
  "behaviorPackIcon",
  "thumbnail",
  "textureIcon",
];

/** The arts of the record with every slot empty and both lists empty. */
export function clearedArts(arts: Arts): Arts {
  const cleared: Arts = { ...arts, marketingArts: [], storeArts: [] };
  for (const slot of SINGLE_ART_SLOTS) cleared[slot] = null;
  return cleared;
}

let lastScreenshotPair = 0;

/** A key for a marketing screenshot and its store copy, unique within the run. */
export function newScreenshotPair(): string {
  lastScreenshotPair += 1;
  return `screenshot-${lastScreenshotPair}`;
}

type ScreenshotLists = Pick<Arts, "marketingArts" | "storeArts">;

/**
 * The lists with every unpaired marketing screenshot paired with the unpaired
 * store screenshot in the same place (an imported pack brings them unpaired),
 * so that a reorder keeps each one with its store copy. Lists with nothing to
 * pair come back as they are.
 */
export function pairScreenshots(lists: ScreenshotLists): ScreenshotLists {
  const { marketingArts, storeArts } = lists;
  const pairs = marketingArts.map((art, index) =>
    !art.pair_id && storeArts[index] && !storeArts[index].pair_id ? newScreenshotPair() : null,
  );
  if (pairs.every((pair) => pair === null)) return lists;
  const pair = (art: Art, index: number): Art => {
    const id = pairs[index];
    return id ? { ...art, pair_id: id } : art;
  };
  return { marketingArts: marketingArts.map(pair), storeArts: storeArts.map(pair) };
}

/** The store screenshot made from the marketing screenshot at `index`, if there is one. */
export function storeCopyOf(lists: ScreenshotLists, index: number): Art | undefined {
  const screenshot = lists.marketingArts[index];
  if (!screenshot) return undefined;
  if (screenshot.pair_id) return lists.storeArts.find((art) => art.pair_id === screenshot.pair_id);
  const inPlace = lists.storeArts[index];
  return inPlace && !inPlace.pair_id ? inPlace : undefined;
}
