/**
 * Writes the project's marketing and store art into the staging folder under
 * the names the Marketplace expects. Packaging calls `saveAllArts` first
 * (provisional names, plus the store thumbnail) and then `renameArts` (final
 * folders and names), once the pack writers have filled `Content/`.
 */
import { isDesktopShell } from "@/ipc/core";
import { exists, mkdir, rename, writeFile } from "@/ipc/fs";
import { appDataDir } from "@/ipc/path";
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
import { storeLog, type BuildLogActions } from "@/lib/log/storeLog";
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
}

export interface ArtFileActions {
  /**
   * Writes every art that has image bytes under its provisional name and makes
   * the store thumbnail from the key art. Fails (with a text key as message)
   * only before anything is written; a failed single write, or an art without
   * its image, is logged and raises the packaging error flag.
   */
  saveAllArts(options?: SaveArtsOptions): Promise<CheckResult>;
  /**
   * Moves every written art to its final folder and name, one after another;
   * rejects at the first failed move. Without a name the prefix is "DEFAULT".
   */
  renameArts(name?: string): Promise<void>;
}

export interface ArtFileOptions {
  /** Draws the key art at the thumbnail size as a JPEG data address; the image helpers by default. */
  makeThumbnail?: (keyArt: Art) => Promise<ArtImage>;
  /** Re-encodes an image as JPEG; the image helpers by default. */
  toJpeg?: (file: File) => Promise<File>;
}

/** What the art writers read of the central state; the store passes its own. */
export interface ArtFilesState extends Partial<BuildLogActions> {
  project: Project | null;
  setPackagingError(value: boolean): void;
}

type SetProject = (partial: { project: Project | null }) => void;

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

export function createArtFileActions(
  set: SetProject,
  get: () => ArtFilesState,
  options: ArtFileOptions = {},
): ArtFileActions {
  const log = storeLog(get);
  const makeThumbnail =
    options.makeThumbnail ??
    ((art: Art) => downscaleImage(art, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, "image/jpeg"));
  const toJpeg = options.toJpeg ?? ((file: File) => convertToJpg(file));

  /**
   * The bytes to write under a ".jpg" name: JPEG data as it is, another image
   * format re-encoded (a PNG kept from an upload named ".JPG" or "KEY.PNG").
   */
  const jpegBytes = async (file: File): Promise<Uint8Array> => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const format = sniffImageFormat(bytes.subarray(0, 16));
    if (format === null || format === "jpeg") return bytes;
    return new Uint8Array(await (await toJpeg(file)).arrayBuffer());
  };

  const folders = async (project: Project): Promise<Folders | null> => {
    const folder = projectDir(await appDataDir(), project.uuid);
    return folder ? { project: folder, staging: joinPath(folder, STAGING_DIR) } : null;
  };

  /** Stores the moved art on the open project, unless another project was opened meanwhile. */
  const commit = (uuid: string, art: Art, moved: Art): void => {
    const current = get().project;
    if (current?.uuid === uuid) set({ project: withArtsReplaced(current, new Map([[art, moved]])) });
  };

  /** An art missing from the package: logged, and the run is flagged. */
  const artFailed = (message: string, error?: unknown): void => {
    if (error === undefined) log.error(`${LOG_SAVE}${message}`);
    else log.error(`${LOG_SAVE}${message}`, error);
    get().setPackagingError(true);
  };

  /** Writes the art's bytes unless a file is already there; true when written. */
  const writeArt = async (art: Art, target: string): Promise<boolean> => {
    if (!hasImageBytes(art)) {
      artFailed(`The image of the art for ${target} was never loaded`);
      return false;
    }
    try {
      if (await exists(target)) return false;
      await writeFile(target, await jpegBytes(art.file));
      return true;
    } catch (error) {
      artFailed(`Failed to save art at ${target}`, error);
      return false;
    }
  };

  const writeThumbnail = async (keyArt: Art, name: string, target: string): Promise<Art | null> => {
    try {
      const image = await makeThumbnail(keyArt);
      const bytes = dataURLToArrayBuffer(image.url_blob_path);
      await writeFile(target, new Uint8Array(bytes));
      return {
        url_blob_path: image.url_blob_path,
        file: new File([bytes], `${name}_Thumbnail_0.jpg`, { type: "image/jpeg" }),
        path: target,
        virtual_path: "",
      };
    } catch (error) {
      artFailed(`Failed to create the thumbnail at ${target}`, error);
      return null;
    }
  };

  const saveAllArts = async (saveOptions: SaveArtsOptions = {}): Promise<CheckResult> => {
    const { unfinished = false, fallbackName } = saveOptions;
    const project = get().project;
    if (!project) {
      log.error(`${LOG_SAVE}No project found to save arts`);
      return { success: false, message: "pack.errors.noPack" };
    }
    if (
      !unfinished &&
      project.packType !== PackType.SKIN &&
      favoriteCount(project.arts.marketingArts) < MIN_FAVORITE_MARKETING_ARTS
    ) {
      log.error(`${LOG_SAVE}Not enough favorite marketing arts`);
      return { success: false, message: "pack.errors.notEnoughFavoriteMarketing" };
    }
    if (!isDesktopShell()) return { success: false, message: "common.unknownError" };

    let places: Folders | null;
    try {
      places = await folders(project);
      if (places) {
        for (const folder of [MARKETING_ART_DIR, STORE_ART_DIR]) {
          await mkdir(joinPath(places.staging, folder), { recursive: true });
        }
      }
    } catch (error) {
      log.error(`${LOG_SAVE}Could not create the art folders`, error);
      return { success: false, message: "common.unknownError" };
    }
    if (!places) {
      log.error(`${LOG_SAVE}The project has no folder of its own`, project.uuid);
      return { success: false, message: "common.unknownError" };
    }
    const { staging } = places;

    const name = getProjectNameFormatted(project, project.packType) || (unfinished ? fallbackName : "");
    if (!name) {
      log.error(`${LOG_SAVE}The pack has no name`);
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
    set({ project: { ...project, arts } });

    const replacements = new Map<Art, Art>();
    const made: { thumbnail?: Art } = {};
    const save = async ({ art, kind, index }: ArtEntry): Promise<void> => {
      const target = joinPath(staging, draftArtPath(kind, name, index));
      if (!(await writeArt(art, target))) return;
      replacements.set(art, { ...art, path: target });
      if (kind === "keyArt") {
        const thumbnail = await writeThumbnail(art, name, joinPath(staging, draftArtPath("thumbnail", name)));
        if (thumbnail) made.thumbnail = thumbnail;
      }
    };
    const writes = entries(arts, marketingArts, ["keyArt", "partnerArt", "packIcon"], ["panorama"]);
    await Promise.all(writes.map(save));

    const current = get().project;
    if (current?.uuid === project.uuid) {
      const next = withArtsReplaced(current, replacements);
      const thumbnail = made.thumbnail ?? next.arts.thumbnail;
      set({ project: { ...next, arts: { ...next.arts, thumbnail } } });
    }
    return { success: true };
  };

  /** The file an art's path names, or null when it names none inside the staging folder. */
  const fileOf = (path: string, places: Folders): string | null => {
    if (path === "") return null;
    if (!path.startsWith("/")) return stagingSubfolder(places.project, path);
    const inside = path.startsWith(`${places.staging}/`);
    const climbs = path.split("/").some((piece) => piece === "." || piece === "..");
    return inside && !climbs ? path : null;
  };

  const renameArts = async (name?: string): Promise<void> => {
    if (!isDesktopShell()) return;
    const project = get().project;
    if (!project) {
      log.error(`${LOG_RENAME}No project found to rename arts`);
      return;
    }
    const places = await folders(project);
    if (!places) return;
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
          log.warn(`${LOG_RENAME}Art file outside the staging folder left in place`, art.path);
        }
        continue;
      }
      if (!(await exists(source))) continue;
      const target = joinPath(places.staging, finalArtPath(kind, finalName, index));
      // The art folders are missing when saving stopped early in an unfinished package.
      const folder = target.slice(0, target.lastIndexOf("/"));
      if (!ensured.has(folder)) {
        await mkdir(folder, { recursive: true });
        ensured.add(folder);
      }
      await rename(source, target);
      commit(project.uuid, art, { ...art, path: target });
    }
  };

  return { saveAllArts, renameArts };
}
