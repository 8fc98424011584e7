import { toast } from "sonner";
import { STEVE_SKIN } from "@/lib/skins";
import { PackType } from "@/model/enums";
import {
  artFileOnDisk,
  ASSETS_DIR,
  clearedArts,
  DEFAULT_PARTNER_ART_FILE,
  failure,
  iconSizeOf,
  insideAppData,
  isDefaultPartnerArtPath,
  isScreenshotName,
  MAX_FAVOURITE_SCREENSHOTS,
  newScreenshotPair,
  pairScreenshots,
  PNG_ICON_SLOTS,
  reencodesAsJpeg,
  SCREENSHOT_RULE,
  sizeRefusal,
  sizeRuleOf,
  STORE_ART_HEIGHT,
  STORE_ART_SLOTS,
  STORE_ART_WIDTH,
  storeCopyOf,
  WORLD_ART_SLOTS,
  type ArtListSlot,
  type SingleArtSlot,
} from "@/model/artRules";
import type { Art, Arts, CheckResult, Project } from "@/model/types";
import { storeLog } from "@/lib/log/storeLog";
import { joinPath } from "@/model/paths";
import { ports } from "@/lib/ports";
import { DEFAULT_SKIN_VIEWER_OPTIONS } from "./state/skinState";
import type { SliceCreator } from "./state/appState";
import type { ArtFileSource, FileInputEvent, ArtInput, ProjectArtSlice } from "./state/artState";
export type { ArtFileSource, FileInputEvent, ArtInput, ProjectArtSlice } from "./state/artState";

function filesOf(input: ArtInput, source: ArtFileSource): File[] {
  if (!input) return [];
  const files = source === "form" ? (input as FileInputEvent).target?.files : (input as ArrayLike<File>);
  return files ? Array.from(files) : [];
}

/** A slot filled here: no file on disk yet. */
function freshArt(url_blob_path: string, file: File, extra: Partial<Art> = {}): Art {
  return { url_blob_path, file, path: "", virtual_path: "", ...extra };
}

const UNKNOWN_ERROR = "common.unknownError";
const NO_FILE = "project.views.art.errors.noFileFound";

export const createProjectArtSlice: SliceCreator<ProjectArtSlice> = (set, get) => {
  const log = storeLog(get);
  const images = () => ports.images();

  // Art changes still under way: an image is read and converted before it reaches its slot.
  const pending = new Set<Promise<unknown>>();
  const tracked =
    <A extends unknown[], R>(action: (...args: A) => Promise<R>) =>
    (...args: A): Promise<R> => {
      const work = action(...args);
      pending.add(work);
      const done = () => void pending.delete(work);
      work.then(done, done);
      return work;
    };

  const release = (url: string | undefined): void => {
    if (!url?.startsWith("blob:")) return;
    // The project's copy of the default partner art may still show the settings' image.
    if (url === get().defaultPartnerArt?.url_blob_path) return;
    images().revokeObjectURL(url);
  };

  /** Lays changes over the arts of the project as it is now, if it is still the same project. */
  const changeArts = (uuid: string, change: (arts: Arts) => Partial<Arts>): void => {
    const current = get().project;
    if (!current || current.uuid !== uuid) return;
    set({ project: { ...current, arts: { ...current.arts, ...change(current.arts) } } });
  };

  /** Deletes the art's file and releases its address; false when there is no art. */
  const dropArt = async (art: Art | null | undefined, project: Project): Promise<boolean> => {
    if (!art) return false;
    const file = artFileOnDisk(art, project.uuid);
    if (file) await get().deleteArtFile(file);
    release(art.url_blob_path);
    return true;
  };

  const dropSingle = async (slot: SingleArtSlot, project: Project, extra: Partial<Arts> = {}) => {
    if (await dropArt(project.arts[slot], project))
      changeArts(project.uuid, () => ({ [slot]: null, ...extra }));
  };

  const dropListEntry = async (list: ArtListSlot, index: number, project: Project): Promise<void> => {
    const art = project.arts[list][index];
    if (!art) return;
    const storeArt = list === "marketingArts" ? storeCopyOf(project.arts, index) : undefined;
    await Promise.all([dropArt(art, project), dropArt(storeArt, project)]);
    // By identity: another deletion may have shifted the indexes meanwhile.
    changeArts(project.uuid, (arts) => ({
      [list]: arts[list].filter((entry) => entry !== art),
      ...(storeArt ? { storeArts: arts.storeArts.filter((entry) => entry !== storeArt) } : {}),
    }));
  };

  const dropAllScreenshots = async (project: Project): Promise<void> => {
    const { marketingArts, storeArts } = project.arts;
    await Promise.all([...marketingArts, ...storeArts].map((art) => dropArt(art, project)));
    changeArts(project.uuid, () => ({ marketingArts: [], storeArts: [] }));
  };

  /** The arts that an accepted image puts into its slot, derived art included. */
  const artsFor = async (
    slot: SingleArtSlot,
    file: File,
    url: string,
    width: number,
    project: Project,
  ): Promise<Partial<Arts> | null> => {
    const { convertToJpg, convertToPng, downscaleImage, createObjectURL } = images();
    if (slot === "worldIcon") return { worldIcon: freshArt(url, file, { local_path: "" }) };
    if (slot === "packIcon") {
      const size = iconSizeOf(width);
      const jpg = await convertToJpg(file);
      const changes: Partial<Arts> = { packIcon: freshArt(url, jpg, { size }) };
      if (get().autoImportPackIcon) {
        const png = await convertToPng(jpg);
        changes.resourcePackIcon = freshArt(createObjectURL(png), png, { size });
        changes.behaviorPackIcon = freshArt(createObjectURL(png), png, { size });
      }
      return changes;
    }
    if (PNG_ICON_SLOTS.includes(slot)) {
      return { [slot]: freshArt(url, await convertToPng(file), { size: iconSizeOf(width) }) };
    }
    if (slot === "panorama") return { panorama: freshArt(url, file), customPanorama: true };
    if (slot === "keyArt") {
      const keyArt = freshArt(url, file);
      const changes: Partial<Arts> = { keyArt, customKeyArt: true };
      if (project.worldPack) {
        const icon = await downscaleImage(keyArt, STORE_ART_WIDTH, STORE_ART_HEIGHT, "image/jpeg");
        changes.worldIcon = { ...icon, local_path: "" };
      }
      return changes;
    }
    if (slot === "partnerArt") return { partnerArt: freshArt(url, file) };
    return null;
  };

  const onKeyArtFileChange: ProjectArtSlice["onKeyArtFileChange"] = async (input, slot, source) => {
    const original = filesOf(input, source)[0];
    if (!original) return failure(NO_FILE);
    let url = "";
    try {
      const file = reencodesAsJpeg(original.name, slot) ? await images().convertToJpg(original) : original;
      const project = get().project;
      if (!project) {
        log.error("[processing] [onKeyArtFileChange] → No project found to change key art file.");
        return failure("pack.errors.noPack");
      }
      const image = await images().loadImage(file);
      url = image.src;
      const rule = sizeRuleOf(slot);
      if (!rule.accepts(image.naturalWidth, image.naturalHeight)) {
        release(url);
        return sizeRefusal(rule.correctSize, original.name);
      }
      const changes = await artsFor(slot, file, url, image.naturalWidth, project);
      if (changes) changeArts(project.uuid, () => changes);
      else release(url);
      return { success: true };
    } catch (error) {
      release(url);
      log.error("[processing] [onKeyArtFileChange] → Error processing files | ", error);
      return failure(UNKNOWN_ERROR);
    }
  };

  /** One marketing screenshot checked and converted, with its store screenshot; or why it is refused. */
  const takeScreenshot = async (
    original: File,
    favorite: boolean,
  ): Promise<{ screenshot: Art; storeShot: Art } | { refusal: CheckResult }> => {
    const { convertToJpg, loadImage, downscaleImage } = images();
    if (!isScreenshotName(original.name)) {
      return {
        refusal: { ...failure("project.views.art.errors.imageInvalidFormat"), fileName: original.name },
      };
    }
    const file = reencodesAsJpeg(original.name, "marketingArts") ? await convertToJpg(original) : original;
    const image = await loadImage(file);
    if (!SCREENSHOT_RULE.accepts(image.naturalWidth, image.naturalHeight)) {
      release(image.src);
      return { refusal: sizeRefusal(SCREENSHOT_RULE.correctSize, original.name) };
    }
    const pair_id = newScreenshotPair();
    const screenshot = freshArt(image.src, file, { favorite, pair_id });
    try {
      const storeShot = await downscaleImage(screenshot, STORE_ART_WIDTH, STORE_ART_HEIGHT);
      return { screenshot, storeShot: { ...storeShot, pair_id } };
    } catch (error) {
      release(image.src);
      throw error;
    }
  };

  const onUploadMultipleArtFiles: ProjectArtSlice["onUploadMultipleArtFiles"] = async (
    input,
    _slot,
    source,
  ) => {
    if (!input) return [failure(NO_FILE)];
    if (source === "form") (input as FileInputEvent).preventDefault?.();
    const project = get().project;
    if (!project) {
      log.error("[processing] [onUploadMultipleArtFiles] → No project found to add marketing arts to.");
      return [failure("pack.errors.noPack")];
    }
    const failures: CheckResult[] = [];
    const screenshots: Art[] = [];
    const storeShots: Art[] = [];
    let favourites = project.arts.marketingArts.filter((art) => art.favorite).length;
    try {
      for (const original of filesOf(input, source)) {
        const taken = await takeScreenshot(original, favourites < MAX_FAVOURITE_SCREENSHOTS);
        if ("refusal" in taken) {
          failures.push(taken.refusal);
          continue;
        }
        if (taken.screenshot.favorite) favourites++;
        screenshots.push(taken.screenshot);
        storeShots.push(taken.storeShot);
      }
    } catch (error) {
      for (const art of screenshots) release(art.url_blob_path);
      log.error("[processing] [onUploadMultipleArtFiles] → Error processing files | ", error);
      return [failure(UNKNOWN_ERROR)];
    }
    if (screenshots.length > 0) {
      changeArts(project.uuid, (arts) => ({
        marketingArts: [...arts.marketingArts, ...screenshots],
        storeArts: [...arts.storeArts, ...storeShots],
      }));
    }
    return failures;
  };

  const deleteArt: ProjectArtSlice["deleteArt"] = async (slot, index) => {
    const project = get().project;
    if (!project) {
      log.error("[deleteArt] → No project found to delete art from.");
      return;
    }
    const { arts } = project;
    switch (slot) {
      case "keyArt":
        await Promise.all([
          dropArt(arts.keyArt, project),
          dropArt(arts.thumbnail, project),
          dropArt(arts.worldIcon, project),
        ]);
        changeArts(project.uuid, () => ({
          keyArt: null,
          thumbnail: null,
          worldIcon: null,
          customKeyArt: false,
        }));
        return;
      case "partnerArt": {
        const art = arts.partnerArt;
        if (!art) return;
        changeArts(project.uuid, () => ({ partnerArt: null }));
        const file = artFileOnDisk(art, project.uuid);
        if (file && !isDefaultPartnerArtPath(file)) await get().deleteArtFile(file);
        release(art.url_blob_path);
        return;
      }
      case "panorama":
        await dropSingle("panorama", project, { customPanorama: false });
        return;
      case "marketingArts":
      case "storeArts":
        if (index !== undefined) await dropListEntry(slot, index, project);
        return;
      default:
        await dropSingle(slot, project);
    }
  };

  const deleteArtFile: ProjectArtSlice["deleteArtFile"] = async (path) => {
    if (path === "") return true;
    const shell = ports.shell();
    if (!shell.isDesktopShell() || !get().project || isDefaultPartnerArtPath(path)) return true;
    try {
      const full = insideAppData(await shell.appDataDir(), path);
      if (!full) {
        log.warn("[delete] [deleteArtFile] → Not a file of the application data folder, kept | ", path);
        return true;
      }
      await shell.files.remove(full);
    } catch (error) {
      log.warn("[delete] [deleteArtFile] → Error deleting file | ", path, error);
    }
    return true;
  };

  const resetSkinSelection = (): void => {
    set({ skin: STEVE_SKIN, editingSkin: null, options: { ...DEFAULT_SKIN_VIEWER_OPTIONS } });
  };

  const deletePackPropsByType: ProjectArtSlice["deletePackPropsByType"] = async (type) => {
    const project = get().project;
    const jobs: Promise<unknown>[] = [];
    const dropStoreArt = () => {
      for (const slot of STORE_ART_SLOTS) jobs.push(deleteArt(slot));
    };
    if (type === PackType.WORLD || type === PackType.DYNAMIC_WORLD) {
      if (!project) return;
      for (const slot of WORLD_ART_SLOTS) jobs.push(deleteArt(slot));
      jobs.push(dropAllScreenshots(project));
      if (project.packType === type) dropStoreArt();
    } else if (type === PackType.SKIN) {
      if (project?.packType === PackType.SKIN) dropStoreArt();
      resetSkinSelection();
    }
    await Promise.all(jobs);
  };

  const duplicateDefaultIcon: ProjectArtSlice["duplicateDefaultIcon"] = async (slot) => {
    const project = get().project;
    if (!project) {
      log.error("[duplicate] [duplicateDefaultIcon] → No project found to duplicate default icon.");
      return { success: false };
    }
    const { packIcon, worldIcon } = project.arts;
    let source: File | null = null;
    if (packIcon) source = packIcon.file;
    else if (worldIcon) {
      try {
        source = (await images().downscaleImage(worldIcon, 256, 256, "image/jpeg")).file;
      } catch (error) {
        log.error("[duplicate] [duplicateDefaultIcon] → Error duplicating default icon | ", error);
        return { success: false };
      }
    } else {
      toast.error("No Pack Icon found to duplicate.");
      return { success: false };
    }
    const result = await get().onKeyArtFileChange(
      { target: { files: source ? [source] : [] } },
      slot,
      "form",
    );
    if (!result.success)
      log.error("[duplicate] [duplicateDefaultIcon] → Error duplicating default icon | ", result);
    return { success: result.success };
  };

  const resetArtFiles: ProjectArtSlice["resetArtFiles"] = async () => {
    const project = get().project;
    if (!project) {
      log.error("[get] [resetArtFiles] → No project found to reset art files.");
      return false;
    }
    const { arts } = project;
    // The texture icon's file stays: it belongs to the imported texture pack.
    const withFiles = [
      arts.keyArt,
      arts.partnerArt,
      arts.panorama,
      arts.packIcon,
      arts.worldIcon,
      arts.resourcePackIcon,
      arts.behaviorPackIcon,
      arts.thumbnail,
      ...arts.marketingArts,
      ...arts.storeArts,
    ];
    await Promise.all(
      withFiles
        .filter((art): art is Art => Boolean(art?.url_blob_path) && !isDefaultPartnerArtPath(art?.path))
        .map((art) => dropArt(art, project)),
    );
    changeArts(project.uuid, (current) => ({
      ...clearedArts(current),
      customKeyArt: true,
      customPanorama: true,
    }));
    return true;
  };

  const uploadDefaultPartnerArt: ProjectArtSlice["uploadDefaultPartnerArt"] = async (file) => {
    let url = "";
    try {
      const image = await images().loadImage(file);
      url = image.src;
      if (!SCREENSHOT_RULE.accepts(image.naturalWidth, image.naturalHeight)) {
        release(url);
        return sizeRefusal(SCREENSHOT_RULE.correctSize, file.name);
      }
      const jpg = await images().convertToJpg(file, DEFAULT_PARTNER_ART_FILE);
      const shell = ports.shell();
      let path = "";
      let virtual_path = "";
      if (shell.isDesktopShell()) {
        const folder = joinPath(await shell.appDataDir(), ASSETS_DIR);
        if (!(await shell.files.exists(folder))) await shell.files.mkdir(folder, { recursive: true });
        path = joinPath(folder, DEFAULT_PARTNER_ART_FILE);
        await shell.files.writeFile(path, new Uint8Array(await jpg.arrayBuffer()));
        virtual_path = shell.convertFileSrc(path);
      }
      const previous = get().defaultPartnerArt;
      set({
        defaultPartnerArtEnabled: true,
        defaultPartnerArt: { url_blob_path: url, file: jpg, path, virtual_path },
      });
      if (previous?.url_blob_path.startsWith("blob:") && previous.url_blob_path !== url) {
        images().revokeObjectURL(previous.url_blob_path);
      }
      await get().saveSettings();
      return { success: true };
    } catch {
      if (url && url !== get().defaultPartnerArt?.url_blob_path) images().revokeObjectURL(url);
      return failure(UNKNOWN_ERROR);
    }
  };

  const deleteDefaultPartnerArt: ProjectArtSlice["deleteDefaultPartnerArt"] = async () => {
    const art = get().defaultPartnerArt;
    if (!art) return;
    const shell = ports.shell();
    if (shell.isDesktopShell() && art.path) {
      try {
        const full = insideAppData(await shell.appDataDir(), art.path);
        // A file already gone counts as deleted, or the setting could never be cleared.
        if (full && (await shell.files.exists(full))) await shell.files.remove(full);
      } catch (error) {
        log.warn("[delete] [deleteDefaultPartnerArt] → Couldn't delete the default partner art | ", error);
        return;
      }
    }
    set({ defaultPartnerArt: null, defaultPartnerArtEnabled: false });
    if (art.url_blob_path.startsWith("blob:")) images().revokeObjectURL(art.url_blob_path);
    await get().saveSettings();
  };

  return {
    onKeyArtFileChange: tracked(onKeyArtFileChange),
    onUploadMultipleArtFiles: tracked(onUploadMultipleArtFiles),
    artSettled: async () => {
      while (pending.size > 0) await Promise.allSettled([...pending]);
    },

    toggleFavouriteMarketingArt: (index) => {
      const project = get().project;
      if (!project) {
        log.error(
          "[favourite] [toggleFavouriteMarketingArt] → No project found to toggle favourite marketing art.",
        );
        return;
      }
      const art = project.arts.marketingArts[index];
      if (!art) return;
      changeArts(project.uuid, (arts) => ({
        marketingArts: arts.marketingArts.map((entry, i) =>
          i === index ? { ...entry, favorite: !entry.favorite } : entry,
        ),
      }));
    },

    moveArt: (list, from, to) => {
      const project = get().project;
      const entries = project?.arts[list];
      if (!project || !entries || from < 0 || from >= entries.length) return;
      // Paired first: the store copies are found by their pair, not by their place.
      const paired = pairScreenshots(project.arts);
      const next = [...paired[list]];
      const [moved] = next.splice(from, 1);
      next.splice(Math.max(0, Math.min(to, next.length)), 0, moved);
      changeArts(project.uuid, () => ({ ...paired, [list]: next }));
    },

    deleteArt: tracked(deleteArt),
    deleteArtFile,
    deletePackPropsByType,
    duplicateDefaultIcon: tracked(duplicateDefaultIcon),
    resetArtFiles: tracked(resetArtFiles),
    uploadDefaultPartnerArt,

    changeDefaultPartnerArt: async (enabled) => {
      set({ defaultPartnerArtEnabled: enabled });
      await get().saveSettings();
      ports.track("defaultPartnerArt", enabled);
    },

    deleteDefaultPartnerArt,
  };
};
