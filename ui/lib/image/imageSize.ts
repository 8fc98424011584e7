import { ImageError } from "./ImageError";

/**
 * Reads an image's pixel size from its header bytes, so that a file from an
 * imported archive can be refused before the decoder allocates its pixels.
 */

/** Longest side accepted for decoding (the webview's canvas limit). */
export const MAX_IMAGE_SIDE = 16_384;
/** Most pixels accepted for decoding. */
export const MAX_IMAGE_PIXELS = 16_384 * 16_384;

export type ImageFormat = "png" | "jpeg" | "gif" | "webp" | "bmp" | "psd";

export interface ImageSize {
  format: ImageFormat;
  width: number;
  height: number;
}

export const mimeTypeOf: Record<ImageFormat, string> = {
  png: "image/png",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  bmp: "image/bmp",
  psd: "image/vnd.adobe.photoshop",
};

function startsWith(bytes: Uint8Array, signature: readonly number[], at = 0): boolean {
  return bytes.length >= at + signature.length && signature.every((byte, i) => bytes[at + i] === byte);
}

function ascii(text: string): number[] {
  return Array.from(text, (c) => c.charCodeAt(0));
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/** The image format that the bytes begin with, or null. */
export function sniffImageFormat(bytes: Uint8Array): ImageFormat | null {
  if (startsWith(bytes, PNG_SIGNATURE)) return "png";
  if (startsWith(bytes, [0xff, 0xd8, 0xff])) return "jpeg";
  if (startsWith(bytes, ascii("GIF87a")) || startsWith(bytes, ascii("GIF89a"))) return "gif";
  if (startsWith(bytes, ascii("RIFF")) && startsWith(bytes, ascii("WEBP"), 8)) return "webp";
  if (startsWith(bytes, ascii("BM"))) return "bmp";
  if (startsWith(bytes, ascii("8BPS"))) return "psd";
  return null;
}

function readPng(view: DataView): [number, number] | null {
  // IHDR is always the first chunk: length, "IHDR", width, height.
  if (view.byteLength < 24 || view.getUint32(12) !== 0x49484452) return null;
  return [view.getUint32(16), view.getUint32(20)];
}

function isStartOfFrame(marker: number): boolean {
  return marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
}

function readJpeg(view: DataView): [number, number] | null {
  let offset = 2;
  while (offset + 4 <= view.byteLength) {
    if (view.getUint8(offset) !== 0xff) return null;
    const marker = view.getUint8(offset + 1);
    if (marker === 0xff) {
      offset += 1; // fill byte
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      offset += 2; // markers without a length
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) return null; // end of image or scan data before any frame
    const length = view.getUint16(offset + 2);
    if (length < 2) return null;
    if (isStartOfFrame(marker)) {
      if (offset + 9 > view.byteLength) return null;
      return [view.getUint16(offset + 7), view.getUint16(offset + 5)];
    }
    offset += 2 + length;
  }
  return null;
}

function readGif(view: DataView): [number, number] | null {
  if (view.byteLength < 10) return null;
  return [view.getUint16(6, true), view.getUint16(8, true)];
}

function readWebp(view: DataView): [number, number] | null {
  if (view.byteLength < 30) return null;
  const chunk = view.getUint32(12);
  if (chunk === 0x56503858) {
    // "VP8X": 24-bit sizes less one.
    const width = 1 + (view.getUint8(24) | (view.getUint8(25) << 8) | (view.getUint8(26) << 16));
    const height = 1 + (view.getUint8(27) | (view.getUint8(28) << 8) | (view.getUint8(29) << 16));
    return [width, height];
  }
  if (chunk === 0x5650384c) {
    // "VP8L": 14-bit sizes less one, packed after the signature byte.
    const bits = view.getUint32(21, true);
    return [1 + (bits & 0x3fff), 1 + ((bits >>> 14) & 0x3fff)];
  }
  if (chunk === 0x56503820) {
    // "VP8 ": key frame header, then 14-bit sizes.
    return [view.getUint16(26, true) & 0x3fff, view.getUint16(28, true) & 0x3fff];
  }
  return null;
}

function readBmp(view: DataView): [number, number] | null {
  if (view.byteLength < 26) return null;
  // Height is negative for top-down bitmaps.
  return [Math.abs(view.getInt32(18, true)), Math.abs(view.getInt32(22, true))];
}

function readPsd(view: DataView): [number, number] | null {
  if (view.byteLength < 26) return null;
  return [view.getUint32(18), view.getUint32(14)];
}

const readers: Record<ImageFormat, (view: DataView) => [number, number] | null> = {
  png: readPng,
  jpeg: readJpeg,
  gif: readGif,
  webp: readWebp,
  bmp: readBmp,
  psd: readPsd,
};

/** The format and pixel size given by the header, or null when the bytes do not say. */
export function readImageSize(bytes: Uint8Array): ImageSize | null {
  const format = sniffImageFormat(bytes);
  if (!format) return null;
  const size = readers[format](new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  return size ? { format, width: size[0], height: size[1] } : null;
}

/** Whether a picture of this size may be decoded and drawn. */
export function isAcceptableSize(width: number, height: number): boolean {
  return width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE && width * height <= MAX_IMAGE_PIXELS;
}

/** Throws "too-large" for a picture beyond the caps. */
export function assertAcceptableSize(width: number, height: number): void {
  if (!isAcceptableSize(width, height)) {
    throw new ImageError(
      "too-large",
      `Image is too large: ${width} × ${height} pixels (at most ${MAX_IMAGE_SIDE} per side)`,
    );
  }
}
