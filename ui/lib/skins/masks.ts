import type { RgbaPixels } from "@/lib/image/psd";

/** The used pixels of one skin layout: alpha 255 where the game reads the texture, 0 elsewhere. */
export interface SkinMask {
  width: number;
  height: number;
  alpha: Uint8Array;
}

export type SkinMaskName = "steve_x64" | "steve_x128" | "alex_x64" | "alex_x128";

// Opaque columns of the game's 64 × 64 two-layer layout by bands of rows, all
// ranges inclusive: rows, classic columns, slim columns (3-pixel arms).
const BANDS: readonly (readonly [rows: string, classic: string, slim: string])[] = [
  ["0-7", "8-23 40-55", "8-23 40-55"],
  ["8-15", "0-63", "0-63"],
  ["16-19", "4-11 20-35 44-51", "4-11 20-35 44-49"],
  ["20-31", "0-55", "0-53"],
  ["32-35", "4-11 20-35 44-51", "4-11 20-35 44-49"],
  ["36-47", "0-55", "0-53"],
  ["48-51", "4-11 20-27 36-43 52-59", "4-11 20-27 36-41 52-57"],
  ["52-63", "0-63", "0-45 48-61"],
];

const ranges = (text: string): [number, number][] =>
  text.split(" ").map((range) => range.split("-").map(Number) as [number, number]);

/** The layout's mask at 64 × `scale`; each 64-pixel mask pixel becomes a scale × scale block. */
export function buildSkinMask(slim: boolean, scale: 1 | 2): SkinMask {
  const size = 64 * scale;
  const alpha = new Uint8Array(size * size);
  for (const [rows, classic, slimColumns] of BANDS) {
    const [[fromRow, toRow]] = ranges(rows);
    const columns = ranges(slim ? slimColumns : classic);
    for (let y = fromRow * scale; y < (toRow + 1) * scale; y++) {
      for (const [from, to] of columns) alpha.fill(255, y * size + from * scale, y * size + (to + 1) * scale);
    }
  }
  return { width: size, height: size, alpha };
}

// Filled once at start-up and kept for the whole run.
let masks: Partial<Record<SkinMaskName, SkinMask>> = {};

/** Builds the four used-pixel masks; does nothing once the two 64-pixel ones exist. */
export function loadMasks(): void {
  if (masks.steve_x64 && masks.alex_x64) return;
  masks = {
    steve_x64: buildSkinMask(false, 1),
    steve_x128: buildSkinMask(false, 2),
    alex_x64: buildSkinMask(true, 1),
    alex_x128: buildSkinMask(true, 2),
  };
}

export function maskName(slim: boolean, is64: boolean): SkinMaskName {
  return `${slim ? "alex" : "steve"}_x${is64 ? 64 : 128}`;
}

/** The loaded mask, or undefined before `loadMasks` ran. */
export function getMask(name: SkinMaskName): SkinMask | undefined {
  return masks[name];
}

/** Forgets the loaded masks; for tests only. */
export function unloadMasksForTests(): void {
  masks = {};
}

/**
 * Makes every pixel outside the mask transparent, in place; colour and the
 * alpha of used pixels stay. A texture of another size than the mask is
 * masked by layout position (the mask scaled to the texture), so the game's
 * faces stay in place and no read goes past the mask's end.
 */
export function applySkinMask(pixels: RgbaPixels, mask: SkinMask): void {
  const { width, height, data } = pixels;
  if (mask.width < 1 || mask.height < 1 || mask.alpha.length < mask.width * mask.height) {
    for (let i = 3; i < data.length; i += 4) data[i] = 0;
    return;
  }
  for (let y = 0; y < height; y++) {
    const row = Math.floor((y * mask.height) / height) * mask.width;
    for (let x = 0; x < width; x++) {
      const offset = (y * width + x) * 4 + 3;
      if (offset >= data.length) return;
      if (mask.alpha[row + Math.floor((x * mask.width) / width)] === 0) data[offset] = 0;
    }
  }
}
