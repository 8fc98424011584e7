import { LogManager } from "@/lib/log/LogManager";
import { ImageError } from "./ImageError";
import {
  assertAcceptableSize,
  MAX_IMAGE_SIDE,
  mimeTypeOf,
  readImageSize,
  sniffImageFormat,
} from "./imageSize";
import { baseName, psdJpegName } from "./names";
import { extractPsdComposite, NO_COMPOSITE_MESSAGE } from "./psd";
import { domRasterBackend, type Raster, type RasterBackend } from "./raster";

export const JPEG_QUALITY = 0.9;

/** The fields of an `Art` that rescaling reads. */
export interface ArtImageSource {
  url_blob_path: string;
  file?: File | null;
  path: string;
}

/** The fields of an `Art` that rescaling sets. */
export interface ArtImage {
  url_blob_path: string;
  file: File;
  path: string;
  virtual_path: string;
}

// Enough for the header and the metadata segments in front of a JPEG frame header.
const HEADER_CHUNK = 1 << 20;

async function readHeaderSize(file: Blob) {
  const head = new Uint8Array(await file.slice(0, HEADER_CHUNK).arrayBuffer());
  const size = readImageSize(head);
  if (size || file.size <= HEADER_CHUNK || sniffImageFormat(head) !== "jpeg") return size;
  // A JPEG whose frame header sits behind very large metadata.
  return readImageSize(new Uint8Array(await file.arrayBuffer()));
}

/** The type of an encoded image as the encoder produced it, which may differ from the one asked for. */
async function producedType(blob: Blob, requested: string): Promise<string> {
  if (blob.type) return blob.type;
  const format = sniffImageFormat(new Uint8Array(await blob.slice(0, 16).arrayBuffer()));
  return format ? mimeTypeOf[format] : requested;
}

function dataUrlType(dataUrl: string): string {
  return /^data:([^;,]+)/.exec(dataUrl)?.[1] ?? "";
}

/** The decoded bytes of a "data:<type>;base64,<text>" address. */
export function dataURLToArrayBuffer(dataUrl: string): ArrayBuffer {
  const comma = dataUrl.indexOf(",");
  if (comma === -1) throw new ImageError("invalid-data-url", "Data address without a comma");
  let text: string;
  try {
    text = atob(dataUrl.slice(comma + 1));
  } catch (error) {
    throw new ImageError("invalid-data-url", "Data address is not valid Base64", { cause: error });
  }
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}

export function createImageHelpers(backend: RasterBackend) {
  interface Decoded {
    image: HTMLImageElement;
    url: string;
  }

  /** Decodes a file after its header passed the size caps. The caller owns the address. */
  async function decode(file: Blob): Promise<Decoded> {
    const size = await readHeaderSize(file);
    if (size) assertAcceptableSize(size.width, size.height);
    const url = backend.createObjectURL(file);
    let image: HTMLImageElement;
    try {
      image = await backend.loadImage(url);
    } catch (event) {
      backend.revokeObjectURL(url);
      throw new ImageError("decode-failed", "Failed to load image", { cause: event });
    }
    try {
      // Formats without a readable header are checked once decoded, before anything is drawn.
      assertAcceptableSize(image.naturalWidth, image.naturalHeight);
    } catch (error) {
      backend.revokeObjectURL(url);
      throw error;
    }
    return { image, url };
  }

  async function encode(
    width: number,
    height: number,
    paint: (raster: Raster) => void,
    type: string,
    quality: number | undefined,
    noCanvasMessage: string,
  ): Promise<Blob> {
    const raster = backend.createRaster(width, height);
    if (!raster) throw new ImageError("no-canvas", noCanvasMessage);
    try {
      paint(raster);
      const blob = await raster.toBlob(type, quality ?? 1);
      if (!blob) throw new ImageError("encode-failed", "Failed to create blob from canvas.");
      return blob;
    } finally {
      raster.release();
    }
  }

  async function wrap(blob: Blob, name: string, requested: string, caller: string): Promise<File> {
    const type = await producedType(blob, requested);
    if (type !== requested) {
      void LogManager.warn(`[image] [${caller}] → Encoder produced another type`, { name, requested, type });
    }
    return new File([blob], name, { type });
  }

  /**
   * Decodes a file into an image element. On success its object address stays
   * valid and belongs to the caller; on failure it is released here.
   */
  async function loadImage(file: File): Promise<HTMLImageElement> {
    void LogManager.debug("[image] [loadImage] → Processing image", file.name);
    try {
      const { image } = await decode(file);
      void LogManager.debug(
        "[image] [loadImage] → Image loaded",
        file.name,
        image.naturalWidth,
        image.naturalHeight,
      );
      return image;
    } catch (error) {
      void LogManager.error("[image] [loadImage] → Failed to load image", file.name, error);
      throw error;
    }
  }

  async function convert(
    file: File,
    type: string,
    quality: number | undefined,
    name: string,
    caller: string,
  ) {
    const { image, url } = await decode(file);
    try {
      const { naturalWidth: width, naturalHeight: height } = image;
      const blob = await encode(
        width,
        height,
        (raster) => raster.drawImage(image),
        type,
        quality,
        "Failed to get canvas context",
      );
      return await wrap(blob, name, type, caller);
    } finally {
      backend.revokeObjectURL(url);
    }
  }

  /** Re-encodes an image as JPEG at quality 0.9; transparent areas come out black. */
  function convertToJpg(file: File, outputName?: string): Promise<File> {
    return convert(
      file,
      "image/jpeg",
      JPEG_QUALITY,
      outputName ?? `${baseName(file.name)}.jpg`,
      "convertToJpg",
    );
  }

  /** Re-encodes an image as PNG. */
  async function convertToPng(file: File): Promise<File> {
    try {
      return await convert(file, "image/png", undefined, `${baseName(file.name)}.png`, "convertToPng");
    } catch (error) {
      if (error instanceof ImageError && (error.code === "no-canvas" || error.code === "encode-failed")) {
        void LogManager.error("[image] [convertToPng] → Failed to convert image", file.name, error);
      }
      throw error;
    }
  }

  /** The PSD's composite image as JPEG. */
  async function convertPsdToJpeg(file: File, quality = JPEG_QUALITY): Promise<File> {
    const pixels = await extractPsdComposite(new Uint8Array(await file.arrayBuffer()));
    const blob = await encode(
      pixels.width,
      pixels.height,
      (raster) => raster.putPixels(pixels),
      "image/jpeg",
      quality,
      NO_COMPOSITE_MESSAGE,
    );
    return wrap(blob, psdJpegName(file.name), "image/jpeg", "convertPsdToJpeg");
  }

  /** A new art whose image is the source stretched to exactly width × height. */
  async function downscaleImage(
    art: ArtImageSource,
    width: number,
    height: number,
    mimeType?: string,
  ): Promise<ArtImage> {
    for (const side of [width, height]) {
      if (!Number.isInteger(side) || side < 1 || side > MAX_IMAGE_SIDE) {
        throw new ImageError("invalid-size", `Invalid target size ${width} × ${height}`);
      }
    }
    let image: HTMLImageElement;
    try {
      image = await backend.loadImage(art.url_blob_path);
    } catch (event) {
      throw new ImageError("decode-failed", "Failed to load image", { cause: event });
    }
    const raster = backend.createRaster(width, height);
    if (!raster) throw new ImageError("no-canvas", "Failed to create thumbnail");
    const requested = mimeType || art.file?.type || "image/png";
    let dataUrl: string;
    try {
      raster.drawImage(image);
      dataUrl = raster.toDataURL(requested, 1);
    } finally {
      raster.release();
    }
    // The encoder falls back to PNG for types it cannot write.
    const type = dataUrlType(dataUrl);
    if (!type) throw new ImageError("encode-failed", "Failed to create thumbnail");
    const file = new File([dataURLToArrayBuffer(dataUrl)], art.file?.name ?? "downscaled_image", { type });
    return { url_blob_path: dataUrl, file, path: art.path, virtual_path: "" };
  }

  return { loadImage, convertToJpg, convertToPng, convertPsdToJpeg, downscaleImage };
}

export const { loadImage, convertToJpg, convertToPng, convertPsdToJpeg, downscaleImage } =
  createImageHelpers(domRasterBackend);
