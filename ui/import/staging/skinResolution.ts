// The resolution of a skin texture, read from the image file's own header.
import { readImageSize } from "@/lib/image/imageSize";
import { LogManager } from "@/lib/log/LogManager";
import type { SkinResolution } from "@/model/types";

const RESOLUTIONS: Readonly<Record<number, SkinResolution>> = {
  64: "64x64",
  128: "128x128",
  256: "256x256",
  512: "512x512",
  1024: "1024x1024",
};

/**
 * The skin resolution a PNG or JPEG texture's width stands for ("64x64" for
 * 64 pixels wide, whatever its height), or null for a missing file, another
 * image format or another width. Never throws.
 */
export async function getSkinResolution(file: Blob | null | undefined): Promise<SkinResolution | null> {
  if (!file) {
    void LogManager.error("[ERROR] [importer] [getSkinResolution] → Skin texture file not found");
    return null;
  }
  try {
    const size = readImageSize(new Uint8Array(await file.arrayBuffer()));
    if (!size || (size.format !== "png" && size.format !== "jpeg")) return null;
    return RESOLUTIONS[size.width] ?? null;
  } catch (error) {
    console.error("Error detecting skin resolution", error);
    return null;
  }
}
