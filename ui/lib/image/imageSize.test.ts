import { ImageError } from "./ImageError";
import { assertAcceptableSize, readImageSize } from "./imageSize";
import { jpegHeader, makePng, pngHeader } from "./testImages";

function bytes(...parts: (number[] | string)[]): Uint8Array {
  return new Uint8Array(
    parts.flatMap((part) => (typeof part === "string" ? Array.from(part, (c) => c.charCodeAt(0)) : part)),
  );
}

const le16 = (n: number) => [n & 0xff, n >> 8];
const le32 = (n: number) => [n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, (n >>> 24) & 0xff];
const be32 = (n: number) => [n >>> 24, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];

describe("readImageSize", () => {
  it.each([
    ["a real PNG", makePng(3, 2, () => [0, 0, 0, 0]), { format: "png", width: 3, height: 2 }],
    ["a baseline JPEG", jpegHeader(1920, 1080), { format: "jpeg", width: 1920, height: 1080 }],
    ["a progressive JPEG", jpegHeader(640, 480, 0xc2), { format: "jpeg", width: 640, height: 480 }],
    ["a GIF", bytes("GIF89a", le16(20), le16(10)), { format: "gif", width: 20, height: 10 }],
    [
      "a top-down BMP",
      bytes("BM", new Array<number>(16).fill(0), le32(64), le32(-32)),
      { format: "bmp", width: 64, height: 32 },
    ],
    [
      "an extended WebP",
      bytes("RIFF", le32(30), "WEBPVP8X", le32(10), [0, 0, 0, 0], [0xff, 0x3f, 0], [0x00, 0x10, 0]),
      { format: "webp", width: 16384, height: 4097 },
    ],
    [
      "a PSD",
      bytes("8BPS", [0, 1], new Array<number>(6).fill(0), [0, 3], be32(50), be32(70), [0, 8, 0, 3]),
      { format: "psd", width: 70, height: 50 },
    ],
  ])("reads %s", (_case, data, expected) => {
    expect(readImageSize(data)).toEqual(expected);
  });

  it.each([
    ["unknown bytes", bytes("hello world, not an image")],
    ["a PNG cut inside IHDR", pngHeader(10, 10).slice(0, 20)],
    ["a JPEG that reaches its scan before a frame", bytes([0xff, 0xd8, 0xff, 0xda, 0, 2])],
    ["a JPEG cut before its frame", jpegHeader(10, 10).slice(0, 22)],
  ])("gives null for %s", (_case, data) => {
    expect(readImageSize(data)).toBeNull();
  });
});

describe("size caps", () => {
  it.each([
    [16384, 16384, true],
    [16385, 1, false],
    [1, 16385, false],
    [4000, 4000, true],
  ])("%i × %i accepted: %s", (width, height, accepted) => {
    const check = () => assertAcceptableSize(width, height);
    if (accepted) expect(check).not.toThrow();
    else
      expect(check).toThrow(expect.objectContaining({ name: "ImageError", code: "too-large" }) as ImageError);
  });
});
