#!/usr/bin/env node
// Draws the 24 animation frames of each home-page tile into ui/public/gif/.
// Only Node built-ins: a tiny rasteriser (4x4 supersampling), an orthographic
// box renderer with pixel textures, and the PNG encoder of png.mjs.
// Run it again after changing a drawing: node scripts/draw-tiles.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { encodePng } from "./png.mjs";

const SIZE = 128;
const SS = 4;
const FULL = SIZE * SS;
const FRAMES = 24;
const TAU = Math.PI * 2;
const OUT = join(dirname(fileURLToPath(import.meta.url)), "..", "ui", "public", "gif");

const INK = [12, 22, 36];

// ---------------------------------------------------------------- raster

/** A premultiplied RGBA float canvas at FULL x FULL; coordinates are given in 128-space. */
class Canvas {
  constructor() {
    this.px = new Float32Array(FULL * FULL * 4);
  }

  blend(i, r, g, b, a) {
    const p = this.px;
    const k = 1 - a;
    p[i] = r * a + p[i] * k;
    p[i + 1] = g * a + p[i + 1] * k;
    p[i + 2] = b * a + p[i + 2] * k;
    p[i + 3] = a + p[i + 3] * k;
  }

  erase(i) {
    this.px.fill(0, i, i + 4);
  }

  /** Calls shade(x, y) (128-space, sample centre) for every sample in the box; shade returns [r,g,b,a] or null. */
  cover(x0, y0, x1, y1, shade, mode = "over") {
    const sx0 = Math.max(0, Math.floor(x0 * SS));
    const sy0 = Math.max(0, Math.floor(y0 * SS));
    const sx1 = Math.min(FULL, Math.ceil(x1 * SS));
    const sy1 = Math.min(FULL, Math.ceil(y1 * SS));
    for (let sy = sy0; sy < sy1; sy++) {
      const y = (sy + 0.5) / SS;
      for (let sx = sx0; sx < sx1; sx++) {
        const x = (sx + 0.5) / SS;
        const c = shade(x, y);
        if (!c) continue;
        const i = (sy * FULL + sx) * 4;
        if (mode === "erase") this.erase(i);
        else this.blend(i, c[0] / 255, c[1] / 255, c[2] / 255, c[3] ?? 1);
      }
    }
  }

  polygon(points, color, mode) {
    const xs = points.map((p) => p[0]);
    const ys = points.map((p) => p[1]);
    const fill = typeof color === "function" ? color : () => color;
    this.cover(Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys), (x, y) =>
      insidePolygon(points, x, y) ? fill(x, y) : null, mode);
  }

  circle(cx, cy, r, color, mode) {
    const fill = typeof color === "function" ? color : () => color;
    this.cover(cx - r, cy - r, cx + r, cy + r, (x, y) => ((x - cx) ** 2 + (y - cy) ** 2 <= r * r ? fill(x, y) : null), mode);
  }

  ellipse(cx, cy, rx, ry, angle, color) {
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    const r = Math.max(rx, ry);
    this.cover(cx - r, cy - r, cx + r, cy + r, (x, y) => {
      const dx = x - cx;
      const dy = y - cy;
      const u = (dx * c + dy * s) / rx;
      const v = (-dx * s + dy * c) / ry;
      return u * u + v * v <= 1 ? color : null;
    });
  }

  ring(cx, cy, r, width, color) {
    const o = r + width / 2;
    this.cover(cx - o, cy - o, cx + o, cy + o, (x, y) =>
      Math.abs(Math.hypot(x - cx, y - cy) - r) <= width / 2 ? color : null);
  }

  line(a, b, width, color) {
    const dx = b[0] - a[0];
    const dy = b[1] - a[1];
    const len = Math.hypot(dx, dy) || 1;
    const nx = (-dy / len) * (width / 2);
    const ny = (dx / len) * (width / 2);
    this.polygon([[a[0] + nx, a[1] + ny], [b[0] + nx, b[1] + ny], [b[0] - nx, b[1] - ny], [a[0] - nx, a[1] - ny]], color);
    this.circle(a[0], a[1], width / 2, color);
    this.circle(b[0], b[1], width / 2, color);
  }

  outline(points, width, color = INK) {
    for (let i = 0; i < points.length; i++) this.line(points[i], points[(i + 1) % points.length], width, color);
  }

  /** Averages the samples down to 128 x 128 straight-alpha RGBA bytes. */
  toRgba() {
    const out = new Uint8Array(SIZE * SIZE * 4);
    const n = SS * SS;
    for (let y = 0; y < SIZE; y++) {
      for (let x = 0; x < SIZE; x++) {
        let r = 0, g = 0, b = 0, a = 0;
        for (let j = 0; j < SS; j++) {
          for (let i = 0; i < SS; i++) {
            const k = ((y * SS + j) * FULL + x * SS + i) * 4;
            r += this.px[k];
            g += this.px[k + 1];
            b += this.px[k + 2];
            a += this.px[k + 3];
          }
        }
        const o = (y * SIZE + x) * 4;
        if (a > 0) {
          out[o] = Math.round((r / a) * 255);
          out[o + 1] = Math.round((g / a) * 255);
          out[o + 2] = Math.round((b / a) * 255);
        }
        out[o + 3] = Math.round((a / n) * 255);
      }
    }
    return out;
  }
}

function insidePolygon(points, x, y) {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

function convexHull(points) {
  const p = [...points].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const cross = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  const lower = [];
  for (const q of p) {
    while (lower.length >= 2 && cross(lower.at(-2), lower.at(-1), q) <= 0) lower.pop();
    lower.push(q);
  }
  const upper = [];
  for (const q of p.reverse()) {
    while (upper.length >= 2 && cross(upper.at(-2), upper.at(-1), q) <= 0) upper.pop();
    upper.push(q);
  }
  return lower.slice(0, -1).concat(upper.slice(0, -1));
}

const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
const shadeColor = (c, f) => [Math.min(255, c[0] * f), Math.min(255, c[1] * f), Math.min(255, c[2] * f)];

// ---------------------------------------------------------------- textures

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A w x h texture: rows of [r,g,b] built by paint(x, y, random). */
function texture(w, h, seed, paint) {
  const random = rng(seed);
  const rows = [];
  for (let y = 0; y < h; y++) {
    const row = [];
    for (let x = 0; x < w; x++) row.push(paint(x, y, random));
    rows.push(row);
  }
  return { w, h, rows };
}

const pick = (list, random) => list[Math.floor(random() * list.length)];

const GREENS = [[104, 168, 58], [92, 152, 50], [118, 182, 66], [82, 138, 44]];
const DIRT = [[138, 98, 66], [124, 86, 58], [152, 110, 76], [108, 75, 52]];
const STONE = [[126, 126, 130], [116, 116, 121], [136, 136, 140], [108, 108, 113]];

const grassTop = texture(16, 16, 11, (x, y, r) => pick(GREENS, r));
const grassSide = (() => {
  const drip = rng(5);
  const depth = Array.from({ length: 16 }, () => 3 + Math.floor(drip() * 3));
  return texture(16, 16, 12, (x, y, r) => (y < depth[x] ? pick(GREENS, r) : r() < 0.06 ? [128, 128, 128] : pick(DIRT, r)));
})();
const dirt = texture(16, 16, 13, (x, y, r) => pick(DIRT, r));

const stoneBricks = texture(16, 16, 21, (x, y, r) => {
  const course = Math.floor(y / 8);
  const offset = course % 2 ? 4 : 12;
  if (y % 8 === 7 || (x + offset) % 16 === 15) return [84, 84, 90];
  if (y % 8 === 0 || (x + offset) % 16 === 0) return [150, 150, 156];
  return pick(STONE, r);
});

const planks = texture(16, 16, 22, (x, y, r) => {
  const board = Math.floor(y / 4);
  const seam = (board * 7 + 5) % 16;
  if (y % 4 === 3 || x === seam) return [112, 84, 48];
  const base = [[176, 138, 84], [166, 128, 76], [186, 148, 92]][board % 3];
  return shadeColor(base, 0.94 + r() * 0.1);
});

const diamondOre = (() => {
  const gems = new Set(["3,3", "4,3", "3,4", "11,5", "12,5", "12,6", "6,10", "7,10", "7,11", "12,12", "13,12", "2,13"]);
  const light = new Set(["3,3", "11,5", "6,10", "12,12"]);
  return texture(16, 16, 23, (x, y, r) => {
    const key = `${x},${y}`;
    if (light.has(key)) return [200, 255, 250];
    if (gems.has(key)) return [72, 214, 216];
    return pick(STONE, r);
  });
})();

const bricks = texture(16, 16, 24, (x, y, r) => {
  const course = Math.floor(y / 4);
  const offset = course % 2 ? 0 : 4;
  if (y % 4 === 3 || (x + offset) % 8 === 7) return [186, 176, 166];
  return shadeColor([156, 74, 58], 0.9 + r() * 0.18);
});

const leaves = texture(8, 8, 31, (x, y, r) => (r() < 0.15 ? [48, 100, 34] : pick([[70, 142, 48], [60, 126, 42], [84, 160, 56]], r)));
const logSide = texture(4, 8, 32, (x, y, r) => (x % 2 ? [98, 72, 44] : [116, 86, 52]).map((v) => v * (0.95 + r() * 0.1)));
const logTop = texture(4, 4, 33, (x, y) => (x === 0 || y === 0 || x === 3 || y === 3 ? [104, 78, 46] : [178, 142, 92]));

/** An 8 x 8 head face from a map of letters to colours. */
function face(rows, colours) {
  return { w: 8, h: 8, rows: rows.map((line) => [...line].map((ch) => colours[ch])) };
}

const HERO = { h: [176, 78, 34], d: [140, 58, 26], s: [238, 188, 146], k: [222, 166, 124], w: [250, 250, 250], e: [52, 132, 84], n: [196, 136, 100], m: [150, 76, 62] };
const heroFront = face(["hhhhhhhh", "hhhhhhhh", "hsshhssh", "ssssssss", "swessews", "sssnnsss", "ssmmmmss", "kssssssk"], HERO);
const heroBlink = face(["hhhhhhhh", "hhhhhhhh", "hsshhssh", "ssssssss", "skksskks", "sssnnsss", "ssmmmmss", "kssssssk"], HERO);
const heroSide = face(["hhhhhhhh", "hhhhhhhh", "hhhhhhhd", "hhhhhhss", "hhhhhsss", "hhhhssks", "hhhhssss", "dhhhssss"], HERO);
const heroTop = face(["hhhhhhhh", "hdhhhhdh", "hhhhhhhh", "hhhdhhhh", "hhhhhhhh", "hhhhhdhh", "hdhhhhhh", "hhhhhhhh"], HERO);
const heroBack = face(["hhhhhhhh", "hhhdhhhh", "hhhhhhhh", "hhhhhhdh", "hhhhhhhh", "hdhhhhhh", "hhhhhhhh", "dhhhhhhd"], HERO);

const FRIEND = { h: [120, 62, 168], d: [92, 44, 136], s: [150, 100, 70], k: [128, 84, 58], w: [250, 250, 250], e: [40, 40, 60], m: [100, 52, 48], n: [132, 86, 60] };
const friendFront = face(["hhhhhhhh", "hhhhhhhh", "hhsssshh", "hsssssss", "swesswes", "sssnnsss", "sssmmsss", "ksssssss"], FRIEND);
const friendSide = face(["hhhhhhhh", "hhhhhhhh", "hhhhhhhs", "hhhhhhss", "hhhhhsss", "hhhhhsss", "hhhhhsss", "hhhhhsss"], FRIEND);
const friendTop = face(["hhhhhhhh", "hhdhhhhh", "hhhhhdhh", "hhhhhhhh", "hdhhhhhh", "hhhhhhdh", "hhhhhhhh", "hhhdhhhh"], FRIEND);

const ORANGE = { o: [214, 128, 64], b: [156, 84, 40], f: [238, 176, 110], a: [252, 232, 190], g: [96, 58, 32] };
const commandFront = face(["ffffffff", "foooooof", "foggggof", "fogaagof", "fogaagof", "foggggof", "foooooof", "ffffffff"], ORANGE);
const commandSide = face(["ffffffff", "foooooof", "fobbbbof", "fobaabof", "foobboof", "fooaaoof", "foooooof", "ffffffff"], ORANGE);
const commandTop = face(["ffffffff", "fooooobf", "foboooof", "foooaoof", "fooaooof", "foooobof", "fbooooof", "ffffffff"], ORANGE);

// ---------------------------------------------------------------- boxes

/**
 * Draws a box centred at (cx, cy) in 128-space with half-extents (hx, hy, hz),
 * turned by yaw around the vertical axis and seen from above at `pitch`.
 * faces: { top, front, right, back, left } textures (missing sides use `side`).
 */
function drawBox(canvas, { cx, cy, hx, hy, hz = hx, yaw, pitch = 0.52, faces, outline = 2.2, light = 1 }) {
  const cyw = Math.cos(yaw);
  const syw = Math.sin(yaw);
  const cp = Math.cos(pitch);
  const sp = Math.sin(pitch);
  const rotate = ([x, y, z]) => {
    const x1 = x * cyw - z * syw;
    const z1 = x * syw + z * cyw;
    return [x1, y * cp - z1 * sp, y * sp + z1 * cp];
  };
  const project = (v) => {
    const [x, y] = rotate(v);
    return [cx + x, cy - y];
  };
  const side = faces.side;
  const list = [
    { tex: faces.top, o: [-hx, hy, -hz], u: [2 * hx, 0, 0], v: [0, 0, 2 * hz], n: [0, 1, 0], lit: 1.08 },
    { tex: faces.front ?? side, o: [-hx, hy, hz], u: [2 * hx, 0, 0], v: [0, -2 * hy, 0], n: [0, 0, 1] },
    { tex: faces.right ?? side, o: [hx, hy, hz], u: [0, 0, -2 * hz], v: [0, -2 * hy, 0], n: [1, 0, 0] },
    { tex: faces.back ?? side, o: [hx, hy, -hz], u: [-2 * hx, 0, 0], v: [0, -2 * hy, 0], n: [0, 0, -1] },
    { tex: faces.left ?? side, o: [-hx, hy, -hz], u: [0, 0, 2 * hz], v: [0, -2 * hy, 0], n: [-1, 0, 0] },
  ];
  for (const f of list) {
    const n = rotate(f.n);
    if (n[2] <= 1e-6) continue;
    // Light from the upper left: faces turned to the left are brighter.
    const lit = (f.lit ?? 0.74 - 0.16 * n[0]) * light;
    const p0 = project(f.o);
    const pu = project(f.o.map((c, i) => c + f.u[i]));
    const pv = project(f.o.map((c, i) => c + f.v[i]));
    const e1 = [pu[0] - p0[0], pu[1] - p0[1]];
    const e2 = [pv[0] - p0[0], pv[1] - p0[1]];
    const det = e1[0] * e2[1] - e1[1] * e2[0];
    if (Math.abs(det) < 1e-6) continue;
    const p3 = [pu[0] + e2[0], pu[1] + e2[1]];
    const tex = typeof f.tex === "function" ? f.tex : () => f.tex;
    canvas.polygon([p0, pu, p3, pv], (x, y) => {
      const dx = x - p0[0];
      const dy = y - p0[1];
      const u = (dx * e2[1] - dy * e2[0]) / det;
      const v = (e1[0] * dy - e1[1] * dx) / det;
      const t = tex(u, v);
      const tx = Math.min(t.w - 1, Math.max(0, Math.floor(u * t.w)));
      const ty = Math.min(t.h - 1, Math.max(0, Math.floor(v * t.h)));
      return shadeColor(t.rows[ty][tx], lit);
    });
  }
  if (outline > 0) {
    const corners = [];
    for (const x of [-hx, hx]) for (const y of [-hy, hy]) for (const z of [-hz, hz]) corners.push(project([x, y, z]));
    canvas.outline(convexHull(corners), outline);
  }
}

function shadow(canvas, cx, cy, rx, ry, alpha = 0.22) {
  canvas.ellipse(cx, cy, rx, ry, 0, [...INK, alpha]);
}

function sparkle(canvas, x, y, size, alpha, color = [255, 255, 255]) {
  if (alpha <= 0.02) return;
  const c = [...color, alpha];
  canvas.polygon([[x, y - size], [x + size * 0.28, y - size * 0.28], [x + size, y], [x + size * 0.28, y + size * 0.28], [x, y + size], [x - size * 0.28, y + size * 0.28], [x - size, y], [x - size * 0.28, y - size * 0.28]], c);
}

// ---------------------------------------------------------------- scenes

const phase = (f, shift = 0) => TAU * (f / FRAMES) + shift;

function skinPack(canvas, f) {
  // A friend peeks from behind while the hero looks around and blinks.
  const bob2 = Math.sin(phase(f, 1.9)) * 1.6;
  shadow(canvas, 88, 106, 22, 5, 0.16);
  drawBox(canvas, {
    cx: 86, cy: 52 + bob2, hx: 17, hy: 17, yaw: -0.72 + Math.sin(phase(f, 2.4)) * 0.16,
    faces: { top: friendTop, front: friendFront, side: friendSide, back: friendTop },
  });
  const bob = Math.sin(phase(f)) * 2.2;
  const blink = f === 14 || f === 15;
  shadow(canvas, 54, 112, 30 - bob * 0.6, 6);
  drawBox(canvas, {
    cx: 54, cy: 70 + bob, hx: 26, hy: 26, yaw: 0.62 + Math.sin(phase(f)) * 0.26,
    faces: { top: heroTop, front: blink ? heroBlink : heroFront, side: heroSide, back: heroBack },
    outline: 2.6,
  });
  sparkle(canvas, 104, 24, 5, Math.max(0, Math.sin(phase(f, 0.5))));
  sparkle(canvas, 20, 30, 3.5, Math.max(0, Math.sin(phase(f, 3.6))));
}

function grassWithTree(canvas, { cx, cy, h, yaw, light = 1 }) {
  const grass = { top: grassTop, side: grassSide };
  drawBox(canvas, { cx, cy, hx: h, hy: h, yaw, faces: grass, light, outline: 2.4 });
  const top = cy - h * Math.cos(0.52);
  drawBox(canvas, { cx, cy: top - 9, hx: 3.5, hy: 10, yaw, faces: { top: logTop, side: logSide }, light, outline: 1.6 });
  drawBox(canvas, { cx, cy: top - 26, hx: 13, hy: 11, yaw, faces: { top: leaves, side: leaves }, light, outline: 2 });
}

function cloud(canvas, x, y, scale, alpha = 0.95) {
  const c = [255, 255, 255, alpha];
  canvas.polygon([[x, y], [x + 14 * scale, y], [x + 14 * scale, y - 4 * scale], [x + 10 * scale, y - 4 * scale], [x + 10 * scale, y - 7 * scale], [x + 3 * scale, y - 7 * scale], [x + 3 * scale, y - 4 * scale], [x, y - 4 * scale]], c);
}

function worldIcon(canvas, f) {
  // The island sways gently while the clouds drift.
  cloud(canvas, 10 + Math.sin(phase(f)) * 3, 28, 1.7);
  cloud(canvas, 84 + Math.sin(phase(f, 2)) * 3, 18, 1.3);
  const bob = Math.sin(phase(f)) * 1.5;
  shadow(canvas, 64, 114, 36, 6);
  grassWithTree(canvas, { cx: 64, cy: 82 + bob, h: 27, yaw: 0.785 + Math.sin(phase(f)) * 0.24 });
}

function sunBlock(canvas, x, y, r) {
  canvas.polygon([[x - r, y - r], [x + r, y - r], [x + r, y + r], [x - r, y + r]], [255, 222, 89]);
  canvas.polygon([[x - r * 0.55, y - r * 0.55], [x + r * 0.55, y - r * 0.55], [x + r * 0.55, y + r * 0.55], [x - r * 0.55, y + r * 0.55]], [255, 246, 178]);
  canvas.outline([[x - r, y - r], [x + r, y - r], [x + r, y + r], [x - r, y + r]], 1.6);
}

function moonBlock(canvas, x, y, r) {
  canvas.polygon([[x - r, y - r], [x + r, y - r], [x + r, y + r], [x - r, y + r]], [226, 232, 246]);
  for (const [dx, dy, s] of [[-0.4, -0.3, 0.26], [0.35, 0.25, 0.2], [0.1, -0.5, 0.14]]) {
    const q = s * r;
    canvas.polygon([[x + dx * r - q, y + dy * r - q], [x + dx * r + q, y + dy * r - q], [x + dx * r + q, y + dy * r + q], [x + dx * r - q, y + dy * r + q]], [176, 186, 210]);
  }
  canvas.outline([[x - r, y - r], [x + r, y - r], [x + r, y + r], [x - r, y + r]], 1.6);
}

function dynamicWorld(canvas, f) {
  // A full day: the sun rises on the left and sets, the moon follows, the sky darkens and clears.
  const cx = 64;
  const cy = 66;
  const R = 56;
  const angle = phase(f) - Math.PI / 2; // sun at the top on frame 0
  const sunX = cx + Math.cos(angle) * 42;
  const sunY = cy + Math.sin(angle) * 42;
  const day = (1 - Math.sin(angle)) / 2; // 1 at noon, 0 at midnight
  const sky = mix([28, 30, 78], [96, 180, 238], Math.min(1, Math.max(0, day * 1.25 - 0.1)));
  const horizon = mix([70, 44, 110], [170, 222, 250], day);
  canvas.circle(cx, cy, R, (x, y) => mix(sky, horizon, Math.min(1, Math.max(0, (y - (cy - R)) / (2 * R)))));
  const starAlpha = Math.max(0, 1 - day * 2.2);
  for (const [sx, sy, s] of [[34, 34, 2.4], [92, 30, 2], [102, 54, 1.6], [26, 58, 1.8], [70, 18, 1.6]]) sparkle(canvas, sx, sy, s, starAlpha);
  const inDisc = (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= (R - 9) ** 2;
  if (inDisc(sunX, sunY)) sunBlock(canvas, sunX, sunY, 8);
  const moonX = cx * 2 - sunX;
  const moonY = cy * 2 - sunY;
  if (inDisc(moonX, moonY)) moonBlock(canvas, moonX, moonY, 7);
  canvas.ring(cx, cy, R, 2.6, INK);
  const light = 0.62 + 0.38 * day;
  grassWithTree(canvas, { cx, cy: 92, h: 22, yaw: 0.785, light });
}

function palette(canvas, cx, cy, f) {
  const angle = -0.25;
  canvas.ellipse(cx + 2, cy + 3, 38, 27, angle, [...INK, 1]);
  canvas.ellipse(cx, cy, 36.5, 25.5, angle, [204, 158, 100]);
  canvas.ellipse(cx - 3, cy + 2, 31, 19, angle, [218, 174, 116]);
  canvas.circle(cx - 18, cy + 9, 6.2, [0, 0, 0], "erase");
  canvas.ring(cx - 18, cy + 9, 6.2, 2, INK);
  const blobs = [[-22, -8, [222, 56, 64]], [-6, -14, [250, 204, 62]], [11, -12, [72, 186, 96]], [22, -1, [64, 142, 232]], [8, 8, [198, 72, 196]]];
  blobs.forEach(([dx, dy, colour], i) => {
    const pulse = 5 + Math.max(0, Math.sin(phase(f, i * 1.2))) * 0.9;
    canvas.circle(cx + dx + 0.8, cy + dy + 1, pulse, [...shadeColor(colour, 0.6), 1]);
    canvas.circle(cx + dx, cy + dy, pulse, colour);
    canvas.circle(cx + dx - 1.5, cy + dy - 1.6, pulse * 0.32, [255, 255, 255, 0.7]);
  });
}

function texturePack(canvas, f) {
  // Every eight frames a brush sweeps a new texture over the block.
  const set = [stoneBricks, planks, diamondOre];
  const segment = Math.floor(f / 8);
  const local = f % 8;
  const current = set[segment];
  const next = set[(segment + 1) % set.length];
  const sweep = local >= 4 ? (local - 3) / 4 : 0; // 0 … 1 over the last four frames
  const skin = (u, v) => ((u + (1 - v)) / 2 < sweep ? next : current);
  palette(canvas, 42, 84, f);
  shadow(canvas, 82, 112, 26, 5);
  const block = { cx: 82, cy: 70, hx: 22, hy: 22, yaw: 0.62, faces: { top: skin, side: skin } };
  drawBox(canvas, block);
  // The brush follows the sweep line across the front of the block.
  const t = local >= 4 ? sweep : Math.sin((local / 4) * Math.PI) * 0.08;
  const bx = 66 + t * 34;
  const by = 40 + t * 36 - Math.sin(t * Math.PI) * 6;
  const tip = [bx, by];
  const handleEnd = [bx + 18, by - 22];
  canvas.line([bx + 6, by - 7], handleEnd, 5.4, INK);
  canvas.line([bx + 6, by - 7], handleEnd, 3, [150, 96, 52]);
  canvas.line([bx + 2.5, by - 3], [bx + 7, by - 8.5], 6, INK);
  canvas.line([bx + 2.5, by - 3], [bx + 7, by - 8.5], 3.6, [196, 200, 210]);
  const paint = [[150, 150, 156], [186, 148, 92], [72, 214, 216]][(segment + 1) % 3];
  canvas.circle(tip[0], tip[1], 3.8, INK);
  canvas.circle(tip[0], tip[1], 2.6, paint);
}

function gear(canvas, cx, cy, teeth, outer, inner, hole, angle, colour) {
  const points = [];
  const steps = teeth * 4;
  for (let i = 0; i < steps; i++) {
    const a = angle + (i / steps) * TAU;
    const r = i % 4 < 2 ? outer : inner;
    const jitter = (i % 4 === 0 || i % 4 === 2 ? -1 : 1) * (TAU / steps) * 0.12;
    points.push([cx + Math.cos(a + jitter) * r, cy + Math.sin(a + jitter) * r]);
  }
  canvas.polygon(points, colour);
  canvas.circle(cx, cy, inner * 0.72, shadeColor(colour, 0.88));
  canvas.outline(points, 2.2);
  canvas.circle(cx, cy, hole, [0, 0, 0], "erase");
  canvas.ring(cx, cy, hole, 2.2, INK);
}

function addOn(canvas, f) {
  // One tooth of the large gear per loop keeps the turn seamless.
  gear(canvas, 44, 46, 8, 34, 26, 8, (TAU / 8) * (f / FRAMES), [148, 160, 178]);
  gear(canvas, 96, 34, 6, 20, 14.5, 5, -(TAU / 6) * (f / FRAMES) + 0.26, [112, 124, 146]);
  const bob = Math.sin(phase(f)) * 2.4;
  shadow(canvas, 80, 114, 28 - bob * 0.5, 5.5);
  drawBox(canvas, {
    cx: 80, cy: 80 + bob, hx: 22, hy: 22, yaw: 0.62,
    faces: { top: commandTop, front: commandFront, side: commandSide },
    outline: 2.4,
  });
  sparkle(canvas, 112, 72, 4, Math.max(0, Math.sin(phase(f, 1))), [255, 238, 170]);
}

function mashup(canvas, f) {
  // Three parts of a mash-up hover together, each a third of a beat apart.
  const items = [
    { cx: 38, cy: 50, h: 17, faces: { top: grassTop, side: grassSide }, shift: 0 },
    { cx: 90, cy: 48, h: 17, faces: { top: heroTop, front: heroFront, side: heroSide, back: heroBack }, shift: TAU / 3 },
    { cx: 64, cy: 88, h: 19, faces: { top: bricks, side: bricks }, shift: (2 * TAU) / 3 },
  ];
  for (const item of items) shadow(canvas, item.cx, item.cy + item.h * 1.45 + 4, item.h * 0.95, 3.6, 0.14);
  for (const item of items) {
    const bob = Math.sin(phase(f, item.shift)) * 2.6;
    drawBox(canvas, { cx: item.cx, cy: item.cy + bob, hx: item.h, hy: item.h, yaw: 0.62 + Math.sin(phase(f, item.shift)) * 0.12, faces: item.faces });
  }
  const plus = (x, y, s, a) => {
    canvas.polygon([[x - s, y - s / 3], [x + s, y - s / 3], [x + s, y + s / 3], [x - s, y + s / 3]], [255, 255, 255, a]);
    canvas.polygon([[x - s / 3, y - s], [x + s / 3, y - s], [x + s / 3, y + s], [x - s / 3, y + s]], [255, 255, 255, a]);
  };
  plus(64, 26, 5, 0.55 + 0.45 * Math.sin(phase(f)));
  sparkle(canvas, 18, 96, 3.5, Math.max(0, Math.sin(phase(f, 2))));
  sparkle(canvas, 110, 96, 3.5, Math.max(0, Math.sin(phase(f, 4))));
}

const TILES = {
  skin_pack: skinPack,
  world_icon: worldIcon,
  dynamic_world: dynamicWorld,
  texture_pack: texturePack,
  add_on: addOn,
  mashup,
};

const only = process.argv[2];
for (const [name, draw] of Object.entries(TILES)) {
  if (only && only !== name) continue;
  const folder = join(OUT, name);
  mkdirSync(folder, { recursive: true });
  for (let f = 0; f < FRAMES; f++) {
    const canvas = new Canvas();
    draw(canvas, f);
    writeFileSync(join(folder, `${name}_${String(f).padStart(2, "0")}.png`), encodePng(SIZE, SIZE, canvas.toRgba()));
  }
  console.log(`draw-tiles: ${name} (${FRAMES} frames)`);
}
