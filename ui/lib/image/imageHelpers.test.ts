// @vitest-environment jsdom
import { writePsd } from "ag-psd";
import { ImageError } from "./ImageError";
import { createImageHelpers, dataURLToArrayBuffer } from "./imageHelpers";
import { baseName, psdJpegName } from "./names";
import type { RgbaPixels } from "./psd";
import type { Raster, RasterBackend } from "./raster";
import { makePng, pngHeader } from "./testImages";

interface RasterRecord {
  width: number;
  height: number;
  drawn: CanvasImageSource[];
  pixels: RgbaPixels[];
  encodings: { type: string; quality: number }[];
  released: boolean;
}

/** A stand-in for the webview's decoder and canvas that records what the helpers ask of it. */
function fakeBackend(
  options: {
    /** Natural size the decoder reports for each address; a missing entry fails to decode. */
    sizes?: Map<string, [number, number]>;
    /** Type the encoder answers with; null for "no blob". */
    encodedType?: (requested: string) => string | null;
    noCanvas?: boolean;
  } = {},
) {
  const created: string[] = [];
  const revoked: string[] = [];
  const rasters: RasterRecord[] = [];
  const sizes = options.sizes ?? new Map<string, [number, number]>();
  const defaultSize = new Map<string, [number, number]>();
  let next = 0;
  const backend: RasterBackend = {
    createObjectURL(blob) {
      const url = `blob:test/${next++}`;
      created.push(url);
      const size = (blob as File & { naturalSize?: [number, number] }).naturalSize;
      if (size) defaultSize.set(url, size);
      return url;
    },
    revokeObjectURL: (url) => void revoked.push(url),
    async loadImage(url) {
      const size = sizes.get(url) ?? defaultSize.get(url);
      if (!size) throw new Event("error");
      const image = document.createElement("img");
      Object.defineProperty(image, "naturalWidth", { value: size[0] });
      Object.defineProperty(image, "naturalHeight", { value: size[1] });
      return image;
    },
    createRaster(width, height) {
      if (options.noCanvas) return null;
      const record: RasterRecord = { width, height, drawn: [], pixels: [], encodings: [], released: false };
      rasters.push(record);
      const encoded = (requested: string) =>
        options.encodedType ? options.encodedType(requested) : requested;
      const raster: Raster = {
        drawImage: (image) => void record.drawn.push(image),
        putPixels: (pixels) => void record.pixels.push(pixels),
        getPixels: () => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }),
        async toBlob(type, quality) {
          record.encodings.push({ type, quality });
          const produced = encoded(type);
          return produced === null ? null : new Blob([new Uint8Array([1, 2, 3])], { type: produced });
        },
        toDataURL(type, quality) {
          record.encodings.push({ type, quality });
          return `data:${encoded(type) ?? "image/png"};base64,AQID`;
        },
        release: () => void (record.released = true),
      };
      return raster;
    },
  };
  return { backend, created, revoked, rasters };
}

/** A file whose decoded size the fake decoder reports. */
function imageFile(bytes: Uint8Array, name: string, type: string, naturalSize?: [number, number]): File {
  const file = new File([bytes as BlobPart], name, { type });
  return Object.assign(file, { naturalSize });
}

const transparentPng = makePng(4, 4, (x) => (x < 2 ? [255, 0, 0, 255] : [0, 0, 0, 0]));

describe("convertToJpg", () => {
  it("draws a transparent PNG at its size and encodes JPEG at 0.9, releasing the address", async () => {
    const { backend, created, revoked, rasters } = fakeBackend();
    const helpers = createImageHelpers(backend);
    const jpeg = await helpers.convertToJpg(imageFile(transparentPng, "icon.png", "image/png", [4, 4]));
    expect(jpeg.name).toBe("icon.jpg");
    expect(jpeg.type).toBe("image/jpeg");
    expect(rasters).toMatchObject([
      { width: 4, height: 4, encodings: [{ type: "image/jpeg", quality: 0.9 }] },
    ]);
    expect(rasters[0]?.drawn).toHaveLength(1);
    expect(rasters[0]?.released).toBe(true);
    expect(revoked).toEqual(created);
  });

  it("takes the given name whatever the input was called", async () => {
    const { backend } = fakeBackend();
    const jpeg = await createImageHelpers(backend).convertToJpg(
      imageFile(transparentPng, "photo.final.PNG", "image/png", [4, 4]),
      "defaultPartnerArt.jpg",
    );
    expect(jpeg.name).toBe("defaultPartnerArt.jpg");
  });

  it("records the type the encoder really produced", async () => {
    const { backend } = fakeBackend({ encodedType: () => "image/png" });
    const out = await createImageHelpers(backend).convertToJpg(
      imageFile(transparentPng, "a.png", "image/png", [4, 4]),
    );
    expect(out.type).toBe("image/png");
  });

  it.each([
    ["an undecodable file", {}, undefined, "decode-failed", "Failed to load image"],
    [
      "an encoder that yields nothing",
      { encodedType: () => null },
      [4, 4],
      "encode-failed",
      "Failed to create blob from canvas.",
    ],
    ["no drawing context", { noCanvas: true }, [4, 4], "no-canvas", "Failed to get canvas context"],
  ] as const)("rejects %s and still releases the address", async (_case, options, size, code, message) => {
    const { backend, created, revoked } = fakeBackend(options);
    const file = imageFile(transparentPng, "a.png", "image/png", size as [number, number] | undefined);
    await expect(createImageHelpers(backend).convertToJpg(file)).rejects.toMatchObject({
      name: "ImageError",
      code,
      message,
    });
    expect(created).toHaveLength(1);
    expect(revoked).toEqual(created);
  });
});

describe("convertToPng", () => {
  it("encodes PNG under the base name", async () => {
    const { backend, rasters, revoked } = fakeBackend();
    const png = await createImageHelpers(backend).convertToPng(
      imageFile(transparentPng, "pack_icon.jpeg", "image/jpeg", [4, 4]),
    );
    expect(png).toMatchObject({ name: "pack_icon.png", type: "image/png" });
    expect(rasters[0]?.encodings[0]?.type).toBe("image/png");
    expect(revoked).toHaveLength(1);
  });
});

describe("loadImage", () => {
  it("hands the object address to the caller on success", async () => {
    const { backend, created, revoked } = fakeBackend();
    const image = await createImageHelpers(backend).loadImage(
      imageFile(transparentPng, "skin.png", "image/png", [64, 64]),
    );
    expect(image.naturalWidth).toBe(64);
    expect(created).toHaveLength(1);
    expect(revoked).toEqual([]);
  });

  it("refuses an oversized header before anything is decoded", async () => {
    const { backend, created } = fakeBackend();
    const bomb = imageFile(pngHeader(50_000, 50_000), "bomb.png", "image/png", [50_000, 50_000]);
    await expect(createImageHelpers(backend).loadImage(bomb)).rejects.toMatchObject({ code: "too-large" });
    expect(created).toEqual([]);
  });

  it("refuses an oversized image of an unread format once decoded, releasing the address", async () => {
    const { backend, created, revoked } = fakeBackend();
    const svg = imageFile(new TextEncoder().encode("<svg/>"), "big.svg", "image/svg+xml", [20_000, 100]);
    await expect(createImageHelpers(backend).loadImage(svg)).rejects.toBeInstanceOf(ImageError);
    expect(revoked).toEqual(created);
  });
});

function psdBytes(withLayers: boolean): Uint8Array {
  const data = new Uint8ClampedArray(2 * 2 * 4);
  for (let i = 0; i < data.length; i += 4) data.set([10, 200, 30, 255], i);
  const imageData = { width: 2, height: 2, data } as ImageData;
  const psd = withLayers
    ? { width: 2, height: 2, imageData, children: [{ name: "Layer 1", imageData }] }
    : { width: 2, height: 2, imageData };
  return new Uint8Array(writePsd(psd));
}

/** The same document with the file ending where the composite would begin. */
function withoutComposite(bytes: Uint8Array): Uint8Array {
  const view = new DataView(bytes.buffer);
  let offset = 26;
  for (let i = 0; i < 3; i++) offset += 4 + view.getUint32(offset);
  return bytes.slice(0, offset);
}

describe("convertPsdToJpeg", () => {
  it.each([false, true])("encodes the composite image as JPEG (layers: %s)", async (withLayers) => {
    const { backend, rasters } = fakeBackend();
    const file = imageFile(psdBytes(withLayers), "Cover.PSD", "image/vnd.adobe.photoshop");
    const jpeg = await createImageHelpers(backend).convertPsdToJpeg(file);
    expect(jpeg).toMatchObject({ name: "Cover.jpg", type: "image/jpeg" });
    expect(rasters).toMatchObject([
      { width: 2, height: 2, encodings: [{ type: "image/jpeg", quality: 0.9 }] },
    ]);
    const pixels = rasters[0]?.pixels[0];
    expect(pixels?.data).toBeInstanceOf(Uint8ClampedArray);
    expect(Array.from(pixels?.data.slice(0, 4) ?? [])).toEqual([10, 200, 30, 255]);
  });

  it("passes the quality on and keeps a name without .psd", async () => {
    const { backend, rasters } = fakeBackend();
    const jpeg = await createImageHelpers(backend).convertPsdToJpeg(
      imageFile(psdBytes(false), "art", ""),
      0.5,
    );
    expect(jpeg.name).toBe("art");
    expect(rasters[0]?.encodings[0]?.quality).toBe(0.5);
  });

  it("fails without a composite image", async () => {
    const { backend, rasters } = fakeBackend();
    const file = imageFile(withoutComposite(psdBytes(true)), "flat.psd", "");
    await expect(createImageHelpers(backend).convertPsdToJpeg(file)).rejects.toMatchObject({
      code: "no-composite",
      message: "Failed to create canvas from PSD file.",
    });
    expect(rasters).toEqual([]);
  });

  it("refuses an oversized document from its header", async () => {
    const bytes = psdBytes(false);
    new DataView(bytes.buffer).setUint32(18, 300_000); // width
    const { backend } = fakeBackend();
    await expect(
      createImageHelpers(backend).convertPsdToJpeg(imageFile(bytes, "huge.psd", "")),
    ).rejects.toMatchObject({
      code: "too-large",
    });
  });

  it("fails when the encoder yields nothing", async () => {
    const { backend } = fakeBackend({ encodedType: () => null });
    await expect(
      createImageHelpers(backend).convertPsdToJpeg(imageFile(psdBytes(false), "a.psd", "")),
    ).rejects.toThrow("Failed to create blob from canvas.");
  });
});

describe("downscaleImage", () => {
  const keyArt = (file: File | null) => ({
    url_blob_path: "blob:art/key",
    file,
    path: "Marketing Art/key.jpg",
  });

  it("stretches the source into exactly the target size as a new art", async () => {
    const { backend, rasters } = fakeBackend({ sizes: new Map([["blob:art/key", [1000, 1000]]]) });
    const art = keyArt(new File(["x"], "keyart.jpg", { type: "image/jpeg" }));
    const icon = await createImageHelpers(backend).downscaleImage(art, 800, 450);
    expect(rasters).toMatchObject([
      { width: 800, height: 450, encodings: [{ type: "image/jpeg", quality: 1 }] },
    ]);
    expect(icon).toEqual({
      url_blob_path: "data:image/jpeg;base64,AQID",
      file: expect.any(File) as File,
      path: "Marketing Art/key.jpg",
      virtual_path: "",
    });
    expect(icon.file).toMatchObject({ name: "keyart.jpg", type: "image/jpeg", size: 3 });
    expect(art.url_blob_path).toBe("blob:art/key");
  });

  it("records PNG when the encoder cannot write the type asked for, and names a file-less art", async () => {
    const { backend } = fakeBackend({
      sizes: new Map([["blob:art/key", [10, 10]]]),
      encodedType: (type) => (type === "image/webp" ? "image/png" : type),
    });
    const icon = await createImageHelpers(backend).downscaleImage(keyArt(null), 256, 256, "image/webp");
    expect(icon.file).toMatchObject({ name: "downscaled_image", type: "image/png" });
  });

  it.each([
    ["an unloadable address", {}, 8, 8, "decode-failed"],
    ["no drawing context", { noCanvas: true, sizes: new Map([["blob:art/key", [8, 8]]]) }, 8, 8, "no-canvas"],
    ["a zero target", { sizes: new Map([["blob:art/key", [8, 8]]]) }, 0, 8, "invalid-size"],
  ] as const)("rejects %s", async (_case, options, width, height, code) => {
    const { backend } = fakeBackend(options as Parameters<typeof fakeBackend>[0]);
    await expect(
      createImageHelpers(backend).downscaleImage(keyArt(null), width, height),
    ).rejects.toMatchObject({ code });
  });
});

describe("dataURLToArrayBuffer", () => {
  it("decodes the Base64 text after the comma", () => {
    expect(Array.from(new Uint8Array(dataURLToArrayBuffer("data:image/png;base64,AQID/w==")))).toEqual([
      1, 2, 3, 255,
    ]);
  });

  it.each(["data:image/png;base64", "data:image/png;base64,@@@"])("rejects %s", (url) => {
    expect(() => dataURLToArrayBuffer(url)).toThrow(ImageError);
  });
});

describe("names", () => {
  it.each([
    ["photo.final.PNG", "photo.final"],
    ["icon.png", "icon"],
    ["noext", "noext"],
    ["dir.v2/file", "dir.v2/file"],
  ])("baseName(%s) is %s", (name, expected) => {
    expect(baseName(name)).toBe(expected);
  });

  it.each([
    ["Cover.PSD", "Cover.jpg"],
    ["a.psd.psd", "a.psd.jpg"],
    ["art.png", "art.png"],
  ])("psdJpegName(%s) is %s", (name, expected) => {
    expect(psdJpegName(name)).toBe(expected);
  });
});
