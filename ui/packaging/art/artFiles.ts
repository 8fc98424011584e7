/**
 * Writes the project's marketing and store art into the staging folder under
 * the names the Marketplace expects. Packaging calls `saveAllArts` first
 * (provisional names, plus the store thumbnail) and then `renameArts` (final
 * folders and names), once the pack writers have filled `Content/`.
 */
import {
  convertToJpg,
  dataURLToArrayBuffer,
  downscaleImage,
  sniffImageFormat,
  type ArtImage,
} from "@/lib/image";
import { PackType } from "@/model/enums";
import { getProjectNameFormatted } from "@/model/naming";
import type { Art, Arts, CheckResult, Project } from "@/model/types";
import { pairScreenshots } from "@/model/artRules";
import type { StoreLog } from "@/lib/log/storeLog";
import type { StoreShell } from "@/lib/ports";
import { joinPath, projectDir, STAGING_DIR, stagingSubfolder } from "@/model/paths";
import {
  draftArtPath,
  favoritesFirst,
  finalArtPath,
  MARKETING_ART_DIR,
  STORE_ART_DIR,
  type ArtFileKind,
} from "./artNames";

export const THUMBNAIL_WIDTH = 800;
export const THUMBNAIL_HEIGHT = 450;
/** Every pack but a skin pack needs this many favourite marketing screenshots. */
export const MIN_FAVORITE_MARKETING_ARTS = 5;
/** The final name prefix when packaging passes none. */
export const DEFAULT_ART_NAME = "DEFAULT";

export interface SaveArtsOptions {
  /** An unfinished package: every art is written, whatever the favourites. */
  unfinished?: boolean;
  /** The name prefix of an unfinished package whose project has no name. */
  fallbackName?: string;
  /** Draws the key art at the thumbnail size as a JPEG data address; the image helpers by default. */
  makeThumbnail?: (keyArt: Art) => Promise<ArtImage>;
  /** Re-encodes an image as JPEG; the image helpers by default. */
  toJpeg?: (file: File) => Promise<File>;
}

/** What the art files read and change of a packaging run. */
export interface ArtFilesRun {
  /** The project; the art files leave in it the arts as they wrote and moved them. */
  project: Project | null;
  shell: Pick<StoreShell, "isDesktopShell" | "appDataDir" | "files">;
  log: Pick<StoreLog, "error" | "warn">;
  /** Raised by an art that could not be written. */
  setPackagingError(value: boolean): void;
}

interface Folders {
  project: string;
  staging: string;
}

/** One art with its place in the table of art files. */
interface ArtEntry {
  art: Art;
  kind: ArtFileKind;
  index: number;
}

type SingleKind = Exclude<ArtFileKind, "marketingArt" | "storeArt">;

const LOG_SAVE = "[saveArts] [saveAllArts] → ";
const LOG_RENAME = "[rename] [renameArts] → ";

function favoriteCount(arts: readonly Art[] | null | undefined): number {
  return (arts ?? []).filter((art) => art.favorite === true).length;
}

/** Only real bytes count: a project read back from `project.json` holds empty records instead. */
function hasImageBytes(art: Art): art is Art & { file: File } {
  return art.file instanceof Blob;
}

/** The project with every art found in `replacements` swapped for its replacement. */
function withArtsReplaced(project: Project, replacements: ReadonlyMap<Art, Art>): Project {
  const swap = (art: Art): Art => replacements.get(art) ?? art;
  const slot = (art: Art | null): Art | null => (art ? swap(art) : art);
  const arts: Arts = {
    ...project.arts,
    keyArt: slot(project.arts.keyArt),
    partnerArt: slot(project.arts.partnerArt),
    panorama: slot(project.arts.panorama),
    packIcon: slot(project.arts.packIcon),
    thumbnail: slot(project.arts.thumbnail),
    marketingArts: (project.arts.marketingArts ?? []).map(swap),
    storeArts: (project.arts.storeArts ?? []).map(swap),
  };
  return { ...project, arts };
}

/** The arts in the order they are handled: `first`, the screenshots, then `last`. */
function entries(
  arts: Arts,
  marketingArts: readonly Art[],
  first: readonly SingleKind[],
  last: readonly SingleKind[] = [],
): ArtEntry[] {
  const singles = (kinds: readonly SingleKind[]): ArtEntry[] =>
    kinds.flatMap((kind) => {
      const art = arts[kind];
      return art ? [{ art, kind, index: 0 }] : [];
    });
  return [
    ...singles(first),
    ...marketingArts.map((art, index): ArtEntry => ({ art, kind: "marketingArt", index })),
    ...(arts.storeArts ?? []).map((art, index): ArtEntry => ({ art, kind: "storeArt", index })),
    ...singles(last),
  ];
}

const defaultThumbnail = (art: Art) => downscaleImage(art, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, "image/jpeg");
const defaultJpeg = (file: File) => convertToJpg(file);

async function folders(run: ArtFilesRun, project: Project): Promise<Folders | null> {
  const folder = projectDir(await run.shell.appDataDir(), project.uuid);
  return folder ? { project: folder, staging: joinPath(folder, STAGING_DIR) } : null;
}

/** An art missing from the package: logged, and the run is flagged. */
function artFailed(run: ArtFilesRun, message: string, error?: unknown): void {
  if (error === undefined) run.log.error(`${LOG_SAVE}${message}`);
  else run.log.error(`${LOG_SAVE}${message}`, error);
  run.setPackagingError(true);
}

/**
 * The bytes to write under a ".jpg" name: JPEG data as it is, another image
 * format re-encoded (a PNG kept from an upload named ".JPG" or "KEY.PNG").
 */
async function jpegBytes(file: File, toJpeg: (file: File) => Promise<File>): Promise<Uint8Array> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const format = sniffImageFormat(bytes.subarray(0, 16));
  if (format === null || format === "jpeg") return bytes;
  return new Uint8Array(await (await toJpeg(file)).arrayBuffer());
}

/** Writes the art's bytes unless a file is already there; true when written. */
async function writeArt(
  run: ArtFilesRun,
  art: Art,
  target: string,
  toJpeg: (file: File) => Promise<File>,
): Promise<boolean> {
  if (!hasImageBytes(art)) {
    artFailed(run, `The image of the art for ${target} was never loaded`);
    return false;
  }
  try {
    if (await run.shell.files.exists(target)) return false;
    await run.shell.files.writeFile(target, await jpegBytes(art.file, toJpeg));
    return true;
  } catch (error) {
    artFailed(run, `Failed to save art at ${target}`, error);
    return false;
  }
}

async function writeThumbnail(
  run: ArtFilesRun,
  keyArt: Art,
  name: string,
  target: string,
  makeThumbnail: (keyArt: Art) => Promise<ArtImage>,
): Promise<Art | null> {
  try {
    const image = await makeThumbnail(keyArt);
    const bytes = dataURLToArrayBuffer(image.url_blob_path);
    await run.shell.files.writeFile(target, new Uint8Array(bytes));
    return {
      url_blob_path: image.url_blob_path,
      file: new File([bytes], `${name}_Thumbnail_0.jpg`, { type: "image/jpeg" }),
      path: target,
      virtual_path: "",
    };
  } catch (error) {
    artFailed(run, `Failed to create the thumbnail at ${target}`, error);
    return null;
  }
}

/**
 * Writes every art that has image bytes under its provisional name and makes
 * the store thumbnail from the key art. Fails (with a text key as message)
 * only before anything is written; a failed single write, or an art without
 * its image, is logged and raises the packaging error flag.
 */
export async function saveAllArts(run: ArtFilesRun, options: SaveArtsOptions = {}): Promise<CheckResult> {
  const { unfinished = false, fallbackName } = options;
  const makeThumbnail = options.makeThumbnail ?? defaultThumbnail;
  const toJpeg = options.toJpeg ?? defaultJpeg;
  const project = run.project;
  if (!project) {
    run.log.error(`${LOG_SAVE}No project found to save arts`);
    return { success: false, message: "pack.errors.noPack" };
  }
  if (
    !unfinished &&
    project.packType !== PackType.SKIN &&
    favoriteCount(project.arts.marketingArts) < MIN_FAVORITE_MARKETING_ARTS
  ) {
    run.log.error(`${LOG_SAVE}Not enough favorite marketing arts`);
    return { success: false, message: "pack.errors.notEnoughFavoriteMarketing" };
  }
  if (!run.shell.isDesktopShell()) return { success: false, message: "common.unknownError" };

  let places: Folders | null;
  try {
    places = await folders(run, project);
    if (places) {
      for (const folder of [MARKETING_ART_DIR, STORE_ART_DIR]) {
        await run.shell.files.mkdir(joinPath(places.staging, folder), { recursive: true });
      }
    }
  } catch (error) {
    run.log.error(`${LOG_SAVE}Could not create the art folders`, error);
    return { success: false, message: "common.unknownError" };
  }
  if (!places) {
    run.log.error(`${LOG_SAVE}The project has no folder of its own`, project.uuid);
    return { success: false, message: "common.unknownError" };
  }
  const { staging } = places;

  const name = getProjectNameFormatted(project, project.packType) || (unfinished ? fallbackName : "");
  if (!name) {
    run.log.error(`${LOG_SAVE}The pack has no name`);
    return { success: false, message: "pack.errors.packNeedName" };
  }

  // The art page shows the screenshots in the order they are numbered; each
  // keeps its store copy, which is found by their pair.
  const paired = pairScreenshots({
    marketingArts: project.arts.marketingArts ?? [],
    storeArts: project.arts.storeArts ?? [],
  });
  const marketingArts = favoritesFirst(paired.marketingArts);
  const arts = { ...project.arts, storeArts: paired.storeArts, marketingArts };
  const sorted: Project = { ...project, arts };
  run.project = sorted;

  const replacements = new Map<Art, Art>();
  const made: { thumbnail?: Art } = {};
  const save = async ({ art, kind, index }: ArtEntry): Promise<void> => {
    const target = joinPath(staging, draftArtPath(kind, name, index));
    if (!(await writeArt(run, art, target, toJpeg))) return;
    replacements.set(art, { ...art, path: target });
    if (kind === "keyArt") {
      const thumbnailPath = joinPath(staging, draftArtPath("thumbnail", name));
      const thumbnail = await writeThumbnail(run, art, name, thumbnailPath, makeThumbnail);
      if (thumbnail) made.thumbnail = thumbnail;
    }
  };
  const writes = entries(arts, marketingArts, ["keyArt", "partnerArt", "packIcon"], ["panorama"]);
  await Promise.all(writes.map(save));

  const next = withArtsReplaced(sorted, replacements);
  const thumbnail = made.thumbnail ?? next.arts.thumbnail;
  run.project = { ...next, arts: { ...next.arts, thumbnail } };
  return { success: true };
}

/** The file an art's path names, or null when it names none inside the staging folder. */
function fileOf(path: string, places: Folders): string | null {
  if (path === "") return null;
  if (!path.startsWith("/")) return stagingSubfolder(places.project, path);
  const inside = path.startsWith(`${places.staging}/`);
  const climbs = path.split("/").some((piece) => piece === "." || piece === "..");
  return inside && !climbs ? path : null;
}

/**
 * Moves every written art to its final folder and name, one after another;
 * rejects at the first failed move, the arts moved so far kept in the run's
 * project. Without a name the prefix is "DEFAULT".
 */
export async function renameArts(run: ArtFilesRun, name?: string): Promise<void> {
  if (!run.shell.isDesktopShell()) return;
  const project = run.project;
  if (!project) {
    run.log.error(`${LOG_RENAME}No project found to rename arts`);
    return;
  }
  const places = await folders(run, project);
  if (!places) return;
  const files = run.shell.files;
  const finalName = name || DEFAULT_ART_NAME;
  const marketingArts = favoritesFirst(project.arts.marketingArts ?? []);
  const order = entries(project.arts, marketingArts, [
    "keyArt",
    "thumbnail",
    "partnerArt",
    "packIcon",
    "panorama",
  ]);

  const ensured = new Set<string>();
  for (const { art, kind, index } of order) {
    const source = fileOf(art.path, places);
    if (source === null) {
      // Moving a file the project does not own (the settings' default partner art, an
      // import's source) would take it from its owner.
      if (art.path !== "") {
        run.log.warn(`${LOG_RENAME}Art file outside the staging folder left in place`, art.path);
      }
      continue;
    }
    if (!(await files.exists(source))) continue;
    const target = joinPath(places.staging, finalArtPath(kind, finalName, index));
    // The art folders are missing when saving stopped early in an unfinished package.
    const folder = target.slice(0, target.lastIndexOf("/"));
    if (!ensured.has(folder)) {
      await files.mkdir(folder, { recursive: true });
      ensured.add(folder);
    }
    await files.rename(source, target);
    if (run.project) {
      run.project = withArtsReplaced(run.project, new Map([[art, { ...art, path: target }]]));
    }
  }
}
