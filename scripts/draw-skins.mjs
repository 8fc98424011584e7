#!/usr/bin/env node
// Draws the two placeholder skin textures into ui/public/: steve_skin.png
// (classic, 4-pixel arms) and alex_skin.png (slim, 3-pixel arms), 64 x 64 in
// the game's two-layer layout. Only faces the game reads are painted, so the
// used-pixel masks leave the textures unchanged.
// Run it again after changing a drawing: node scripts/draw-skins.mjs
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { encodePng } from "./png.mjs";

const SIZE = 64;
const OUT = join(dirname(fileURLToPath(import.meta.url)), "..", "ui", "public");

class Texture {
  constructor() {
    this.rgba = new Uint8Array(SIZE * SIZE * 4);
  }

  set(x, y, [r, g, b], a = 255) {
    const i = (y * SIZE + x) * 4;
    this.rgba.set([r, g, b, a], i);
  }
}

// A steady per-pixel grain, so flat faces read as cloth and skin rather than plastic.
function grain(x, y, seed) {
  const n = Math.sin(x * 12.9898 + y * 78.233 + seed * 37.719) * 43758.5453;
  return n - Math.floor(n);
}

function tint([r, g, b], amount) {
  const f = (c) => Math.max(0, Math.min(255, Math.round(c * amount)));
  return [f(r), f(g), f(b)];
}

/**
 * Paints the six faces of a box of the layout: origin (u, v), width w, height
 * h and depth d. `paint(face, x, y)` gives a colour (or null to leave the
 * pixel transparent) for a pixel of a face, x and y counted inside the face.
 */
function box(tex, u, v, w, h, d, paint) {
  const faces = [
    ["top", u + d, v, w, d],
    ["bottom", u + d + w, v, w, d],
    ["right", u, v + d, d, h],
    ["front", u + d, v + d, w, h],
    ["left", u + d + w, v + d, d, h],
    ["back", u + 2 * d + w, v + d, w, h],
  ];
  const light = { top: 1.12, bottom: 0.72, right: 0.86, front: 1, left: 0.86, back: 0.8 };
  for (const [face, x0, y0, fw, fh] of faces) {
    for (let y = 0; y < fh; y++) {
      for (let x = 0; x < fw; x++) {
        const colour = paint(face, x, y, fw, fh);
        if (!colour) continue;
        const jitter = 0.94 + grain(x0 + x, y0 + y, 1) * 0.1;
        tex.set(x0 + x, y0 + y, tint(colour, light[face] * jitter));
      }
    }
  }
}

function drawCharacter({ slim, skin, hair, eyes, shirt, trim, trousers, shoes, longHair }) {
  const tex = new Texture();
  const arm = slim ? 3 : 4;

  // Head: hair on top and back, a fringe and a face in front.
  box(tex, 0, 0, 8, 8, 8, (face, x, y, fw) => {
    if (face === "top") return hair;
    if (face === "bottom") return skin;
    if (face === "back") return y < (longHair ? 8 : 6) ? hair : skin;
    if (face === "right" || face === "left") {
      const towardsBack = face === "right" ? x < 4 : x >= fw - 4;
      return y < 2 || (towardsBack && y < (longHair ? 8 : 5)) ? hair : skin;
    }
    if (y < 2 || (y === 2 && (x === 0 || x === 7))) return hair;
    if (longHair && (x === 0 || x === 7)) return hair;
    if (y === 4 && (x === 1 || x === 6)) return [245, 245, 240];
    if (y === 4 && (x === 2 || x === 5)) return eyes;
    if (y === 6 && x >= 3 && x <= 4) return tint(skin, 0.72);
    return skin;
  });

  // Body: a shirt with a collar and a belt.
  box(tex, 16, 16, 8, 12, 4, (face, x, y) => {
    if (face === "top" || face === "bottom") return shirt;
    if (y === 9) return face === "front" && (x === 3 || x === 4) ? [214, 178, 92] : [74, 52, 36];
    if (y >= 10) return trousers;
    if (face === "front" && y === 0 && x >= 2 && x <= 5) return skin;
    if (face === "front" && y === 1 && x >= 3 && x <= 4) return skin;
    return y === 0 || face === "front" ? trim : shirt;
  });

  // Arms: short sleeves, then bare arms and hands.
  const paintArm = (face, x, y) => {
    if (face === "top") return shirt;
    if (face === "bottom") return skin;
    if (y < 4) return y === 3 ? trim : shirt;
    return y >= 10 ? tint(skin, 0.92) : skin;
  };
  box(tex, 40, 16, arm, 12, 4, paintArm);
  box(tex, 32, 48, arm, 12, 4, paintArm);

  // Legs: trousers and shoes.
  const paintLeg = (face, _x, y) => {
    if (face === "top") return trousers;
    if (face === "bottom") return shoes;
    return y >= 10 ? shoes : trousers;
  };
  box(tex, 0, 16, 4, 12, 4, paintLeg);
  box(tex, 16, 48, 4, 12, 4, paintLeg);

  // Outer layer: only a hat-layer fringe, the rest stays clear.
  box(tex, 32, 0, 8, 8, 8, (face, x, y) => {
    if (face === "front") return y === 0 && x !== 3 && x !== 4 ? hair : null;
    return null;
  });
  return tex;
}

const textures = {
  steve_skin: drawCharacter({
    slim: false,
    skin: [196, 142, 104],
    hair: [62, 42, 28],
    eyes: [58, 88, 146],
    shirt: [44, 128, 136],
    trim: [32, 100, 108],
    trousers: [52, 60, 112],
    shoes: [72, 72, 78],
    longHair: false,
  }),
  alex_skin: drawCharacter({
    slim: true,
    skin: [232, 190, 156],
    hair: [178, 88, 40],
    eyes: [64, 120, 72],
    shirt: [96, 148, 72],
    trim: [74, 118, 54],
    trousers: [112, 82, 56],
    shoes: [86, 60, 44],
    longHair: true,
  }),
};

for (const [name, tex] of Object.entries(textures)) {
  writeFileSync(join(OUT, `${name}.png`), encodePng(SIZE, SIZE, tex.rgba));
  console.log(`draw-skins: ${name}.png`);
}
