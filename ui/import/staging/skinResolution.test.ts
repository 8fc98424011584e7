import { afterEach, describe, expect, it, vi } from "vitest";
import { jpegHeader, pngHeader } from "@/lib/image/testImages";
import { LogManager } from "@/lib/log/LogManager";
import { getSkinResolution } from "./skinResolution";

const file = (bytes: Uint8Array) => new File([new Uint8Array(bytes)], "skin", { type: "image/png" });
const GIF = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 64, 0, 64, 0, 0, 0]);

afterEach(() => vi.restoreAllMocks());

describe("getSkinResolution", () => {
  it.each([
    ["a 64 × 32 PNG (only the width counts)", pngHeader(64, 32), "64x64"],
    ["a 1024-pixel PNG", pngHeader(1024, 1024), "1024x1024"],
    ["a baseline JPEG", jpegHeader(128, 128), "128x128"],
    ["a progressive JPEG", jpegHeader(256, 256, 0xc2), "256x256"],
    ["a 96-pixel-wide PNG", pngHeader(96, 96), null],
    ["a GIF", GIF, null],
    ["an empty file", new Uint8Array(), null],
  ])("%s", async (_case, bytes, expected) => {
    expect(await getSkinResolution(file(bytes))).toBe(expected);
  });

  it("logs a missing file and gives null", async () => {
    const error = vi.spyOn(LogManager, "error").mockResolvedValue();
    expect(await getSkinResolution(null)).toBeNull();
    expect(error).toHaveBeenCalledWith(
      "[ERROR] [importer] [getSkinResolution] → Skin texture file not found",
    );
  });
});
