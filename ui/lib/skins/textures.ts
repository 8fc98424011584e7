import type { RgbaPixels } from "@/lib/image/psd";
import { domRasterBackend, type Raster, type RasterBackend } from "@/lib/image/raster";
import { applySkinMask, getMask, maskName } from "./masks";

export type SkinType = "Steve" | "Alex" | "Unknown";

/** What the rules read of a decoded image. */
export type SkinImage = CanvasImageSource & {
  width?: unknown;
  height?: unknown;
  naturalWidth?: unknown;
  naturalHeight?: unknown;
};

const isSide = (value: unknown): value is number =>
  typeof value === "number" && Number.isInteger(value) && value > 0;

/** The decoded size, or null when the image has none. */
function sizeOf(image: SkinImage): { width: number; height: number } | null {
  const width = isSide(image.naturalWidth) ? image.naturalWidth : image.width;
  const height = isSide(image.naturalHeight) ? image.naturalHeight : image.height;
  return isSide(width) && isSide(height) ? { width, height } : null;
}

/**
 * The arm model from one pixel of the right arm's back face: 4 pixels wide in
 * the classic layout, absent in the slim one. Outside the texture counts as
 * transparent.
 */
export function skinTypeOfPixels(pixels: RgbaPixels, is64: boolean): "Steve" | "Alex" {
  const [x, y] = is64 ? [55, 22] : [111, 44];
  if (x >= pixels.width || y >= pixels.height) return "Alex";
  return pixels.data[(y * pixels.width + x) * 4 + 3] > 0 ? "Steve" : "Alex";
}

export function createSkinTextureRules(backend: RasterBackend) {
  /**
   * A copy of the texture in which every pixel the game's skin layout does
   * not use is transparent. Never throws: a failed step leaves the copy
   * unmasked, and null comes back only when no raster can be made at all.
   */
  function cleanUnusedPixels(image: SkinImage, slim: boolean, is64: boolean): Raster | null {
    const size = sizeOf(image);
    if (!size) {
      console.warn("[cleanUnusedPixels] → Image has no size, returning a blank texture");
      const width = isSide(image.width) ? image.width : 64;
      const height = isSide(image.height) ? image.height : 64;
      const blank = backend.createRaster(width, height);
      if (!blank) console.error("[cleanUnusedPixels] → No drawing context");
      return blank;
    }
    const raster = backend.createRaster(size.width, size.height);
    if (!raster) {
      console.error("[cleanUnusedPixels] → No drawing context");
      return null;
    }
    try {
      raster.drawImage(image);
    } catch (error) {
      console.error("[cleanUnusedPixels] → Drawing the texture failed", error);
      return raster;
    }
    const name = maskName(slim, is64);
    const mask = getMask(name);
    if (!mask) {
      console.warn(`[cleanUnusedPixels] → Mask ${name} not loaded, texture left unmasked`);
      return raster;
    }
    try {
      const pixels = raster.getPixels();
      applySkinMask(pixels, mask);
      raster.putPixels(pixels);
    } catch (error) {
      console.error("[cleanUnusedPixels] → Reading or writing the pixels failed", error);
    }
    return raster;
  }

  /** "Steve" (classic), "Alex" (slim), or "Unknown" when no image is given. Never throws. */
  function detectSkinType(image: SkinImage | null | undefined, is64: boolean): Promise<SkinType> {
    return Promise.resolve(detect(image, is64));
  }

  function detect(image: SkinImage | null | undefined, is64: boolean): SkinType {
    if (!image) return "Unknown";
    const size = sizeOf(image);
    if (!size) return "Steve";
    const raster = backend.createRaster(size.width, size.height);
    if (!raster) return "Steve";
    try {
      raster.drawImage(image);
      return skinTypeOfPixels(raster.getPixels(), is64);
    } catch {
      return "Steve";
    } finally {
      raster.release();
    }
  }

  return { cleanUnusedPixels, detectSkinType };
}

export const { cleanUnusedPixels, detectSkinType } = createSkinTextureRules(domRasterBackend);
