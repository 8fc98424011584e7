import { toast } from "@/components/ui/toaster";
import { getSkinResolution } from "@/import/staging/skinResolution";
import { loadImage } from "@/lib/image";
import { detectSkinType, formatLocalizationSkinName, SKIN_PACK_PATH } from "@/lib/skins";
import { useAppStore } from "@/store";
import type { Skin, SkinResolution } from "@/model/types";
import { joinPath, projectDir, STAGING_DIR } from "@/model/paths";
import { ports } from "@/lib/ports";

export const SKIN_FILE_TYPES = ["image/png", "image/jpeg", "image/jpg"] as const;
export const SKIN_SIZE_TOAST_ID = "skin-image-too-small";
export const FEATURE_NOT_AVAILABLE_TOAST_ID = "skin-feature-not-available";

const LOG_PREFIX = "[uploadImages] [onUploadMultipleSkinFiles] → ";

/** The skin's display name from its texture's file name: "custom_Red_Knight.png" gives "Red Knight". */
export function skinDisplayName(fileName: string): string {
  return fileName
    .replaceAll("custom_", "")
    .replaceAll("customSlim_", "")
    .replaceAll("_", " ")
    .replaceAll(".png", "");
}

/**
 * The display name, numbered ("Red Knight 2") when a skin of the pack already
 * has that name or texture file: the name keys the skin's texts and names its
 * texture, so a second "Red_Knight.png" must not overwrite the first one.
 */
export function uniqueSkinName(name: string, taken: readonly Pick<Skin, "name" | "file_name">[]): string {
  const used = new Set(
    taken.flatMap((skin) => [skin.name.trim().toLowerCase(), skin.file_name.toLowerCase()]),
  );
  const free = (candidate: string) =>
    !used.has(candidate.trim().toLowerCase()) && !used.has(`${candidate}.png`.toLowerCase());
  if (free(name)) return name;
  let number = 2;
  while (!free(`${name} ${number}`)) number += 1;
  return `${name} ${number}`;
}

// Only lower-case ".png" files are imported; JPEG files pass the picker but never get here.
const isPngName = (name: string): boolean => {
  const dot = name.lastIndexOf(".");
  return dot >= 0 && name.slice(dot + 1) === "png";
};

function showSizeToast(correctSize: string): void {
  toast.error(useAppStore.getState().t("pack.errors.imageTooSmall", { correctSize }), {
    id: SKIN_SIZE_TOAST_ID,
    closeButton: true,
  });
}

function release(image: HTMLImageElement): void {
  if (image.src.startsWith("blob:")) URL.revokeObjectURL(image.src);
}

/**
 * Imports chosen skin textures into the open skin pack: checks them, appends
 * the new skins and their translations, writes the textures into the pack
 * folder and selects each new skin in turn. Gives the new skins, or null when
 * nothing was imported or the import failed part way.
 */
export async function importSkinFiles(
  files: readonly File[],
  setLoading: (loading: boolean) => void,
): Promise<Skin[] | null> {
  const store = useAppStore.getState();
  if (files.some((file) => !(SKIN_FILE_TYPES as readonly string[]).includes(file.type))) {
    toast.error(store.t("project.views.art.errors.imageInvalidFormat"));
    return null;
  }
  const shell = ports.shell();
  const opened = store.project;
  if (!shell.isDesktopShell() || !opened?.skinPack) {
    toast.error(store.t("pack.errors.featureNotAvailable"), {
      id: FEATURE_NOT_AVAILABLE_TOAST_ID,
      closeButton: true,
    });
    return null;
  }

  setLoading(true);
  try {
    const folder = projectDir(await shell.appDataDir(), opened.uuid);
    if (!folder) throw new Error(`The project's uuid names no project folder: ${opened.uuid}`);
    const skinFolder = joinPath(folder, STAGING_DIR, SKIN_PACK_PATH);
    if (!(await shell.files.exists(skinFolder))) await shell.files.mkdir(skinFolder, { recursive: true });

    let resolution: SkinResolution | null = opened.skinPack.skinResolution;
    const added: Skin[] = [];
    for (const file of files) {
      if (!isPngName(file.name)) continue;
      let image: HTMLImageElement;
      try {
        image = await loadImage(file);
      } catch (error) {
        useAppStore.getState().addError(`${LOG_PREFIX}Error loading image | `, error);
        continue;
      }
      const { naturalWidth: width, naturalHeight: height } = image;
      if (!((width === 64 && height === 64) || (width === 128 && height === 128))) {
        showSizeToast("64x64");
        release(image);
        continue;
      }
      resolution ??= height === 64 ? "64x64" : "128x128";
      // A texture of the other size is reported and still kept; packaging masks it by the pack's size.
      if (height === 64 && resolution === "128x128") showSizeToast("128x128");
      if (height === 128 && resolution === "64x64") showSizeToast("64x64");

      const name = uniqueSkinName(skinDisplayName(file.name), [...opened.skinPack.skinList, ...added]);
      const is64 = (await getSkinResolution(file)) === "64x64";
      const type = await detectSkinType(image, is64);
      added.push({
        file_name: `${name}.png`,
        name,
        file_path: joinPath(skinFolder, `${name}.png`),
        url_blob_path: image.src,
        file,
        model: type === "Alex" ? "slim" : "default",
        price: "paid",
      });
    }
    if (added.length === 0) {
      setLoading(false);
      return null;
    }

    const current = useAppStore.getState().project;
    if (current?.uuid !== opened.uuid || !current.skinPack)
      throw new Error("The project changed during the import");
    const pack = current.skinPack;
    const translations = added.map((skin) => ({
      key: formatLocalizationSkinName(skin.name),
      value: skin.name,
    }));
    useAppStore.getState().setProject({
      ...current,
      skinPack: {
        ...pack,
        skinResolution: resolution,
        skinList: [...pack.skinList, ...added],
        texts: pack.texts.map((text) => ({ ...text, translations: [...text.translations, ...translations] })),
      },
    });
    for (const skin of added) {
      if (!skin.file) continue;
      await shell.files.writeFile(skin.file_path, new Uint8Array(await skin.file.arrayBuffer()));
    }

    for (const skin of added) useAppStore.getState().updateSkin(skin);
    setLoading(false);
    await useAppStore.getState().saveAllData();
    return added;
  } catch (error) {
    useAppStore.getState().addError(`${LOG_PREFIX}Error processing files | `, error);
    setLoading(false);
    return null;
  }
}
