import { ImageError } from "./ImageError";
import { assertAcceptableSize } from "./imageSize";

/** 8-bit RGBA pixels, as a canvas takes them. */
export interface RgbaPixels {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export interface PsdLayout {
  width: number;
  height: number;
  /** 1 for PSD, 2 for the large document format (PSB). */
  version: 1 | 2;
  /** Where the composite image section begins, or null when the file ends before it. */
  compositeOffset: number | null;
}

const HEADER_LENGTH = 26;

/**
 * Reads the header and walks the section lengths, so that the size caps apply
 * before the decoder allocates anything and a missing composite is told apart
 * from a damaged file.
 */
export function readPsdLayout(bytes: Uint8Array): PsdLayout {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < HEADER_LENGTH || view.getUint32(0) !== 0x38425053) {
    throw new ImageError("decode-failed", "Not a PSD file");
  }
  const version = view.getUint16(4);
  if (version !== 1 && version !== 2) throw new ImageError("decode-failed", `Unknown PSD version ${version}`);
  const height = view.getUint32(14);
  const width = view.getUint32(18);

  let offset = HEADER_LENGTH;
  const skipSection = (wide: boolean): boolean => {
    const lengthSize = wide ? 8 : 4;
    if (offset + lengthSize > bytes.length) return false;
    const length = wide ? Number(view.getBigUint64(offset)) : view.getUint32(offset);
    offset += lengthSize + length;
    return offset <= bytes.length;
  };
  // Colour mode data, image resources, then layer and mask information (8-byte length in PSB).
  const complete = skipSection(false) && skipSection(false) && skipSection(version === 2);
  // The composite begins with a 2-byte compression method.
  const compositeOffset = complete && offset + 2 <= bytes.length ? offset : null;
  return { width, height, version, compositeOffset };
}

/** Brings 8-, 16- and 32-bit channel data to 8-bit RGBA. */
export function toRgba8(pixels: { width: number; height: number; data: ArrayLike<number> }): RgbaPixels {
  const { width, height, data } = pixels;
  if (data instanceof Uint8ClampedArray) return { width, height, data };
  const out = new Uint8ClampedArray(width * height * 4);
  if (data instanceof Float32Array) {
    // 32-bit documents hold linear values.
    for (let i = 0; i < out.length; i += 4) {
      out[i] = Math.round(Math.pow(data[i] ?? 0, 1 / 2.2) * 255);
      out[i + 1] = Math.round(Math.pow(data[i + 1] ?? 0, 1 / 2.2) * 255);
      out[i + 2] = Math.round(Math.pow(data[i + 2] ?? 0, 1 / 2.2) * 255);
      out[i + 3] = Math.round((data[i + 3] ?? 0) * 255);
    }
  } else {
    const shift = data instanceof Uint16Array ? 8 : 0;
    for (let i = 0; i < out.length; i++) out[i] = (data[i] ?? 0) >>> shift;
  }
  return { width, height, data: out };
}

type AgPsd = typeof import("ag-psd");
let agPsd: Promise<AgPsd> | undefined;

// Loaded on first use: the decoder is large and only the art and import pages need it.
function loadAgPsd(): Promise<AgPsd> {
  agPsd ??= import("ag-psd").then((module) => {
    // Plain pixel arrays, so that reading needs no canvas.
    module.initializeCanvas(
      (width, height) => {
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        return canvas;
      },
      (width, height) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }) as ImageData,
    );
    return module;
  });
  return agPsd;
}

export const NO_COMPOSITE_MESSAGE = "Failed to create canvas from PSD file.";

/**
 * The flattened image stored in a PSD, as 8-bit RGBA. Layer pixels are not
 * decoded. Errors of the decoder pass through unchanged.
 */
export async function extractPsdComposite(bytes: Uint8Array): Promise<RgbaPixels> {
  const layout = readPsdLayout(bytes);
  assertAcceptableSize(layout.width, layout.height);
  if (layout.compositeOffset === null) throw new ImageError("no-composite", NO_COMPOSITE_MESSAGE);

  const { readPsd } = await loadAgPsd();
  const psd = readPsd(bytes, {
    skipLayerImageData: true,
    skipThumbnail: true,
    skipLinkedFilesData: true,
    useImageData: true,
  });
  if (!psd.imageData) throw new ImageError("no-composite", NO_COMPOSITE_MESSAGE);
  return toRgba8(psd.imageData);
}
