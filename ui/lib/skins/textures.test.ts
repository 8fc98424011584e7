import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RgbaPixels } from "@/lib/image/psd";
import type { Raster, RasterBackend } from "@/lib/image/raster";
import { readRgbaPng } from "@/lib/image/testImages";
import { must } from "@/test/must";
import { applySkinMask, buildSkinMask, getMask, loadMasks, unloadMasksForTests } from "./masks";
import { createSkinTextureRules, skinTypeOfPixels, type SkinImage } from "./textures";

function opaqueCount(pixels: { data: ArrayLike<number> }): number {
  let count = 0;
  for (let i = 3; i < pixels.data.length; i += 4) if (pixels.data[i] > 0) count++;
  return count;
}

function pixelsOf(width: number, height: number, pixel: (x: number, y: number) => number[]): RgbaPixels {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(pixel(x, y), (y * width + x) * 4);
  return { width, height, data };
}

const opaque = (size: number) => pixelsOf(size, size, (x, y) => [x, y, 7, 255]);
const alphaAt = (pixels: RgbaPixels, x: number, y: number) => pixels.data[(y * pixels.width + x) * 4 + 3];

/** A decoded image for the fake raster: its size and pixels. */
type FakeImage = SkinImage & { pixels?: RgbaPixels };
const image = (pixels: RgbaPixels): FakeImage =>
  ({ naturalWidth: pixels.width, naturalHeight: pixels.height, pixels }) as unknown as FakeImage;

/** A raster over a plain pixel buffer, since jsdom has no canvas. */
function fakeBackend(options: { noCanvas?: boolean; refuseRead?: boolean } = {}) {
  const rasters: { width: number; height: number; released: boolean }[] = [];
  const backend: RasterBackend = {
    createObjectURL: () => "blob:test",
    revokeObjectURL: () => undefined,
    loadImage: () => Promise.reject(new Error("not used")),
    createRaster(width, height): Raster | null {
      if (options.noCanvas) return null;
      const record = { width, height, released: false };
      rasters.push(record);
      let data = new Uint8ClampedArray(width * height * 4);
      return {
        drawImage: (source) => {
          const from = (source as FakeImage).pixels;
          if (from) data = new Uint8ClampedArray(from.data);
        },
        putPixels: (pixels) => void (data = new Uint8ClampedArray(pixels.data)),
        getPixels: () => {
          if (options.refuseRead) throw new DOMException("tainted", "SecurityError");
          return { width, height, data: new Uint8ClampedArray(data) };
        },
        toBlob: () => Promise.resolve(null),
        toDataURL: () => "",
        release: () => void (record.released = true),
      };
    },
  };
  return { backend, rasters };
}

afterEach(() => {
  unloadMasksForTests();
  vi.restoreAllMocks();
});

describe("used-pixel masks", () => {
  it("covers exactly the faces of each layout, the 128 masks doubling the 64 ones", () => {
    const classic = buildSkinMask(false, 1);
    const slim = buildSkinMask(true, 1);
    expect(opaqueCount({ data: expandAlpha(classic.alpha) })).toBe(3264);
    expect(opaqueCount({ data: expandAlpha(slim.alpha) })).toBe(3136);
    for (const [small, large] of [
      [classic, buildSkinMask(false, 2)],
      [slim, buildSkinMask(true, 2)],
    ]) {
      expect([large.width, large.height]).toEqual([128, 128]);
      for (let y = 0; y < 128; y++) {
        for (let x = 0; x < 128; x++) {
          if (large.alpha[y * 128 + x] !== small.alpha[(y >> 1) * 64 + (x >> 1)]) {
            throw new Error(`128 mask differs at ${x},${y}`);
          }
        }
      }
    }
    // The right arm's back face: 4 columns in classic, none in slim.
    expect([classic.alpha[22 * 64 + 55], slim.alpha[22 * 64 + 55], slim.alpha[22 * 64 + 53]]).toEqual([
      255, 0, 255,
    ]);
  });

  it("clears unused pixels only, keeping colour and partial alpha", () => {
    const pixels = pixelsOf(64, 64, (x, y) => [x, y, 7, x === 8 && y === 0 ? 40 : 255]);
    applySkinMask(pixels, buildSkinMask(false, 1));
    expect(opaqueCount(pixels)).toBe(3264);
    expect(alphaAt(pixels, 8, 0)).toBe(40);
    expect(alphaAt(pixels, 0, 0)).toBe(0);
    expect([...pixels.data.subarray(0, 3)]).toEqual([0, 0, 7]);

    const slim = opaque(64);
    applySkinMask(slim, buildSkinMask(true, 1));
    expect(opaqueCount(slim)).toBe(3136);
  });

  it("masks a texture of the other size by layout position, never past the mask", () => {
    const large = opaque(128);
    applySkinMask(large, buildSkinMask(false, 1));
    expect(opaqueCount(large)).toBe(3264 * 4);
    expect([alphaAt(large, 111, 44), alphaAt(large, 112, 44), alphaAt(large, 127, 127)]).toEqual([
      255, 0, 255,
    ]);

    const small = opaque(64);
    applySkinMask(small, buildSkinMask(true, 2));
    expect(opaqueCount(small)).toBe(3136);
  });
});

function expandAlpha(alpha: Uint8Array): Uint8Array {
  const data = new Uint8Array(alpha.length * 4);
  alpha.forEach((value, i) => (data[i * 4 + 3] = value));
  return data;
}

describe("cleanUnusedPixels", () => {
  it("returns an exact, unmasked copy before the masks are loaded", () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { cleanUnusedPixels } = createSkinTextureRules(fakeBackend().backend);
    const input = opaque(64);
    const raster = cleanUnusedPixels(image(input), false, true);
    expect(raster?.getPixels().data).toEqual(input.data);
  });

  it("selects the mask by the slim and 64-pixel flags", () => {
    loadMasks();
    const { cleanUnusedPixels } = createSkinTextureRules(fakeBackend().backend);
    const counts = (
      [
        [false, true, 64],
        [true, true, 64],
        [false, false, 128],
        [true, false, 128],
      ] as const
    ).map(([slim, is64, size]) =>
      opaqueCount(must(cleanUnusedPixels(image(opaque(size)), slim, is64)).getPixels()),
    );
    expect(counts).toEqual([3264, 3136, 3264 * 4, 3136 * 4]);
  });

  it("never throws: an image without size gives a blank raster, a refused read the unmasked copy", () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    loadMasks();
    const { backend, rasters } = fakeBackend();
    const blank = createSkinTextureRules(backend).cleanUnusedPixels({} as SkinImage, false, true);
    expect(opaqueCount(must(blank).getPixels())).toBe(0);
    expect(rasters[0]).toMatchObject({ width: 64, height: 64 });

    const input = opaque(64);
    const refusing = createSkinTextureRules(fakeBackend({ refuseRead: true }).backend);
    expect(refusing.cleanUnusedPixels(image(input), false, true)).not.toBeNull();
    expect(
      createSkinTextureRules(fakeBackend({ noCanvas: true }).backend).cleanUnusedPixels(
        image(input),
        false,
        true,
      ),
    ).toBeNull();
  });
});

describe("detectSkinType", () => {
  const classic = opaque(64);
  const slim = opaque(64);
  slim.data[(22 * 64 + 55) * 4 + 3] = 0;
  const large = opaque(128);
  large.data[(44 * 128 + 111) * 4 + 3] = 0;

  it.each([
    ["classic 64, flag on", classic, true, "Steve"],
    ["(55, 22) transparent", slim, true, "Alex"],
    ["128 texture with the 64 flag reads (55, 22)", large, true, "Steve"],
    ["128 texture reads (111, 44)", large, false, "Alex"],
    ["64 texture with the flag off reads outside", classic, false, "Alex"],
  ])("%s", async (_name, pixels, is64, expected) => {
    expect(skinTypeOfPixels(pixels, is64)).toBe(expected);
    const { detectSkinType } = createSkinTextureRules(fakeBackend().backend);
    await expect(detectSkinType(image(pixels), is64)).resolves.toBe(expected);
  });

  it("falls back to Steve on raster failures and says Unknown only without an image", async () => {
    const refusing = createSkinTextureRules(fakeBackend({ refuseRead: true }).backend);
    const noCanvas = createSkinTextureRules(fakeBackend({ noCanvas: true }).backend);
    const results = await Promise.all([
      refusing.detectSkinType(image(slim), true),
      noCanvas.detectSkinType(image(slim), true),
      refusing.detectSkinType({} as SkinImage, true),
      refusing.detectSkinType(null, true),
    ]);
    expect(results).toEqual(["Steve", "Steve", "Steve", "Unknown"]);
  });
});

describe("placeholder textures", () => {
  it.each([
    ["steve_skin.png", false, "Steve"],
    ["alex_skin.png", true, "Alex"],
  ])("%s is a 64 × 64 texture drawn only on used pixels", (file, slim, type) => {
    const pixels = readRgbaPng(new Uint8Array(readFileSync(join(__dirname, "../../public", file))));
    expect([pixels.width, pixels.height]).toEqual([64, 64]);
    // At least the inner layer, half of the used pixels, is painted.
    expect(opaqueCount(pixels)).toBeGreaterThanOrEqual(slim ? 3136 / 2 : 3264 / 2);
    const masked = { ...pixels, data: new Uint8ClampedArray(pixels.data) };
    applySkinMask(masked, buildSkinMask(slim, 1));
    expect(masked.data).toEqual(pixels.data);
    expect(skinTypeOfPixels(pixels, true)).toBe(type);
  });
});

it("loadMasks keeps masks already loaded", () => {
  loadMasks();
  const first = getMask("steve_x64");
  loadMasks();
  expect(getMask("steve_x64")).toBe(first);
});
