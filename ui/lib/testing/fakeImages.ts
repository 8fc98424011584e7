import { createImageHelpers, dataURLToArrayBuffer, readImageSize } from "@/lib/image";
import type { Raster, RasterBackend } from "@/lib/image/raster";
import { createSkinTextureRules } from "@/lib/skins";
import { jpegHeader, pngHeader } from "@/lib/image/testImages";
import type { StoreImages } from "../ports";

/** Bytes of the type that carry the size in their header, as the encoder of the fake gives them. */
export function encodedHeader(type: string, width: number, height: number): Uint8Array {
  return type === "image/jpeg" ? jpegHeader(width, height) : pngHeader(width, height);
}

/** An image file whose header claims the size; the fake decoder reads it from there. */
export function imageFile(name: string, width: number, height: number, type = "image/png"): File {
  return new File([encodedHeader(type, width, height) as BlobPart], name, { type });
}

/** What kind of image bytes a file holds, and their size. */
export async function describe(file: File | null | undefined) {
  if (!file) return null;
  const size = readImageSize(new Uint8Array(await file.arrayBuffer()));
  return (
    size && { name: file.name, type: file.type, format: size.format, width: size.width, height: size.height }
  );
}

function base64(bytes: Uint8Array): string {
  return Buffer.from(bytes).toString("base64");
}

/**
 * The store's image work over a decoder that reads sizes from headers and an
 * encoder that writes a header of the raster's size: conversions keep or set
 * sizes as the real canvas would, without pixels. Records object addresses.
 */
export function fakeImages() {
  const blobs = new Map<string, Blob>();
  const created: string[] = [];
  const revoked: string[] = [];
  let next = 0;

  const bytesOf = async (url: string): Promise<Uint8Array> => {
    if (url.startsWith("data:")) return new Uint8Array(dataURLToArrayBuffer(url));
    const blob = blobs.get(url);
    if (!blob) throw new Event("error");
    return new Uint8Array(await blob.arrayBuffer());
  };

  const backend: RasterBackend = {
    createObjectURL(blob) {
      const url = `blob:fake/${next++}`;
      blobs.set(url, blob);
      created.push(url);
      return url;
    },
    revokeObjectURL(url) {
      revoked.push(url);
      blobs.delete(url);
    },
    async loadImage(url) {
      const size = readImageSize(await bytesOf(url));
      if (!size) throw new Event("error");
      const image = document.createElement("img");
      image.src = url;
      Object.defineProperty(image, "naturalWidth", { value: size.width });
      Object.defineProperty(image, "naturalHeight", { value: size.height });
      return image;
    },
    createRaster(width, height): Raster {
      return {
        drawImage: () => undefined,
        putPixels: () => undefined,
        getPixels: () => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }),
        toBlob: async (type) => new Blob([encodedHeader(type, width, height) as BlobPart], { type }),
        toDataURL: (type) => `data:${type};base64,${base64(encodedHeader(type, width, height))}`,
        release: () => undefined,
      };
    },
  };

  const images: StoreImages = {
    ...createImageHelpers(backend),
    detectSkinType: createSkinTextureRules(backend).detectSkinType,
    createObjectURL: backend.createObjectURL,
    revokeObjectURL: backend.revokeObjectURL,
  };
  /** Addresses made and not yet released. */
  const live = () => created.filter((url) => !revoked.includes(url));
  return { images, created, revoked, live };
}
