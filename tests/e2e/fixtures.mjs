// Small files the end-to-end tests hand to the program: pictures and archives.
import { execFile, execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { encodePng } from "../../scripts/png.mjs";
import { repoRoot, roadAnswers } from "./webdriver.mjs";

/** Deterministic bytes: `FILL` is the source of `fill` for a page script, so both sides make the same. */
export const FILL = `function fill(size, seed) {
  const bytes = new Uint8Array(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    bytes[i] = x & 0xff;
  }
  return bytes;
}`;
export const fill = new Function(`${FILL}; return fill;`)();

const flatPngs = new Map();

/**
 * An opaque PNG of one colour. Each size and colour is encoded once a run (a
 * full-HD picture takes a while on a busy core); every caller gets its own copy.
 */
export function flatPng(width, height, [r, g, b] = [40, 60, 140]) {
  const key = `${width}x${height} ${r},${g},${b}`;
  if (!flatPngs.has(key)) {
    const rgba = new Uint8Array(width * height * 4);
    rgba.set([r, g, b, 255]);
    // The pixel's four bytes, as the machine's own word order holds them.
    new Uint32Array(rgba.buffer).fill(new Uint32Array(rgba.buffer, 0, 1)[0]);
    flatPngs.set(key, encodePng(width, height, rgba));
  }
  return Buffer.from(flatPngs.get(key));
}

/**
 * Writes into `folder` the pictures a package's art page takes, tinted by
 * `[r, g, b]`, and answers their paths: key and partner art, a pack icon,
 * five screenshots and a panorama.
 */
export function writeArtPictures(folder, [r, g, b]) {
  const picture = (name, width, height, colour) => {
    const file = join(folder, name);
    writeFileSync(file, flatPng(width, height, colour));
    return file;
  };
  return {
    keyArt: picture("Key Art.png", 1920, 1080, [r, g, b]),
    partnerArt: picture("Partner Art.png", 1920, 1080, [220, 220, 220]),
    packIcon: picture("Pack Icon.png", 256, 256, [g, b, r]),
    shots: [1, 2, 3, 4, 5].map((n) => picture(`Shot ${n}.png`, 1920, 1080, [n * 40, g, b])),
    panorama: picture("Panorama.png", 2000, 450, [b, g, r]),
  };
}

/** Writes each file of `files` (name relative to `root` → text or bytes), with its folders. */
export function writeFiles(root, files) {
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(dirname(join(root, name)), { recursive: true });
    writeFileSync(join(root, name), content);
  }
}

/** Zips the files below `root` into `zipPath`, entry names relative to `root`, as a creator's tool would. */
export function zipFolder(root, zipPath) {
  const zipper = [
    "import os, sys, zipfile",
    "root, out = sys.argv[1], sys.argv[2]",
    "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:",
    "    for folder, _, files in sorted(os.walk(root)):",
    "        for name in sorted(files):",
    "            path = os.path.join(folder, name)",
    "            z.write(path, os.path.relpath(path, root))",
  ].join("\n");
  execFileSync("python3", ["-c", zipper, root, zipPath]);
}

/** A 64 × 64 skin texture of one colour, opaque where any skin model has pixels. */
/**
 * Mounts a tmpfs of `size` (a mount size such as "32m") at `folder`, for a
 * test that fills a disk; false, saying so, where mounting is refused.
 */
export function mountSmallFileSystem(folder, size) {
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", `size=${size}`, "tmpfs", folder], { stdio: "pipe" });
    return true;
  } catch (error) {
    console.log(
      `  skipped: a small file system cannot be mounted here (${String(error.stderr || error).trim()})`,
    );
    return false;
  }
}

export const skinPng = (colour) => flatPng(64, 64, colour);

/** A skin pack's language file: the pack's name and one line per [id, display name] skin. */
export const skinPackLang = (pack, skins) =>
  [`skinpack.${pack}=${pack}`, ...skins.map(([id, name]) => `skin.${pack}.${id}=${name}`)].join("\n") + "\n";

/**
 * Writes a skin pack into the folder `pack` (a package's "Content/skin_pack"):
 * manifest, skins.json, texts and one texture per skin, `skins` holding
 * [id, display name, PNG bytes]. By default the pack is named "Knights" with
 * paid skins and English texts only; `texts` (language file → content) adds
 * "texts/languages.json" and replaces them, `extra` (file name → content)
 * lies beside, and `comment` and `version` shape the manifest as a creator's
 * tool may write it (a leading `//` line, a string version).
 */
export function writeSkinPackFolder(
  pack,
  skins,
  { name = "Knights", type = "paid", comment, version = [1, 0, 0], texts, extra = {} } = {},
) {
  mkdirSync(join(pack, "texts"), { recursive: true });
  const manifest = JSON.stringify({
    format_version: 1,
    header: { name: "pack.name", uuid: "4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f", version },
    modules: [{ type: "skin_pack", uuid: "9e8d7c6b-5a4f-4e3d-2c1b-0a9f8e7d6c5b", version: [1, 0, 0] }],
  });
  writeFileSync(join(pack, "manifest.json"), comment === undefined ? manifest : `// ${comment}\n${manifest}`);
  writeFileSync(
    join(pack, "skins.json"),
    JSON.stringify({
      skins: skins.map(([id]) => ({
        localization_name: id,
        geometry: "geometry.humanoid.custom",
        texture: `${id}.png`,
        type,
      })),
      serialize_name: name,
      localization_name: name,
    }),
  );
  if (texts === undefined) {
    writeFileSync(join(pack, "texts/en_US.lang"), skinPackLang(name, skins));
  } else {
    writeFileSync(
      join(pack, "texts/languages.json"),
      JSON.stringify(Object.keys(texts).map((file) => file.slice(0, -5))),
    );
    for (const [file, content] of Object.entries(texts)) writeFileSync(join(pack, "texts", file), content);
  }
  for (const [file, content] of Object.entries(extra)) writeFileSync(join(pack, file), content);
  for (const [id, , png] of skins) writeFileSync(join(pack, `${id}.png`), png);
}

/** Bytes that stand in for a world's binary files: what matters is that they come through unchanged. */
export const fakeBinary = (seed, length) =>
  Buffer.from(Array.from({ length }, (_, i) => (seed * 31 + i * 7) & 0xff));

/**
 * A pack manifest naming itself through its language files, with one module
 * of `type`; `extra` adds header fields, `dependencies` the manifest's own.
 */
export const packManifest = (uuids, type, extra = {}, { version = [1, 0, 0], dependencies } = {}) =>
  JSON.stringify(
    {
      format_version: 2,
      header: {
        name: "pack.name",
        description: "pack.description",
        uuid: uuids[0],
        version,
        ...extra,
      },
      modules: [{ type, uuid: uuids[1], version }],
      dependencies,
    },
    null,
    2,
  );

/** A language file holding a pack's name and description. */
export const langFile = (name, description) => `pack.name=${name}\npack.description=${description}\n`;

/** Writes `files` (name → content) below "Content/world_template/" of a Marketplace package zipped into `zipPath`. */
export function writeWorldTemplateZip(work, zipPath, files) {
  const root = join(work, "world");
  const template = join(root, "Content/world_template");
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(dirname(join(template, name)), { recursive: true });
    writeFileSync(join(template, name), content);
  }
  zipFolder(root, zipPath);
}

const run = promisify(execFile);

/** The entry names of a zip, sorted. */
export const zipEntries = async (zip) => (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n").sort();

export const unzipText = async (zip, entry) => (await run("unzip", ["-p", zip, entry])).stdout;

export const unzipBytes = async (zip, entry) =>
  (await run("unzip", ["-p", zip, entry], { encoding: "buffer", maxBuffer: 1 << 24 })).stdout;

/** Bits of a baseline JPEG scan, written most significant first, 0xFF bytes stuffed. */
class BitWriter {
  bytes = [];
  current = 0;
  count = 0;

  write(value, length) {
    for (let bit = length - 1; bit >= 0; bit--) {
      this.current = (this.current << 1) | ((value >> bit) & 1);
      if (++this.count === 8) this.flushByte();
    }
  }

  flushByte() {
    this.bytes.push(this.current);
    if (this.current === 0xff) this.bytes.push(0);
    this.current = 0;
    this.count = 0;
  }

  /** Pads the last byte with one bits, as the format asks. */
  finish() {
    while (this.count !== 0) this.write(1, 1);
    return this.bytes;
  }
}

const segment = (marker, body) => [0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 0xff, ...body];

/**
 * A baseline JPEG of one colour, as a camera or an editor would save a world
 * icon. Each 8 × 8 block holds only its DC term, so the Huffman tables list
 * just the categories the colour needs.
 */
export function flatJpeg(width, height, [r, g, b] = [40, 60, 140]) {
  const channels = [
    0.299 * r + 0.587 * g + 0.114 * b,
    128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
    128 + 0.5 * r - 0.418688 * g - 0.081312 * b,
  ];
  // With a quantisation table of ones the DC term of a flat block is 8 × (value − 128).
  const dcs = channels.map((value) => 8 * (Math.round(value) - 128));
  const category = (value) => (value === 0 ? 0 : Math.floor(Math.log2(Math.abs(value))) + 1);
  const symbols = [...new Set([0, ...dcs.map(category)])];
  const codeOf = new Map(symbols.map((symbol, index) => [symbol, index])); // all 3 bits long
  const counts = (length, n) => Array.from({ length: 16 }, (_, i) => (i === length - 1 ? n : 0));

  const bits = new BitWriter();
  const blocks = Math.ceil(width / 8) * Math.ceil(height / 8);
  for (let block = 0; block < blocks; block++) {
    for (const dc of dcs) {
      // Every block after the first repeats its predecessor: a difference of 0.
      const diff = block === 0 ? dc : 0;
      const size = category(diff);
      bits.write(codeOf.get(size), 3);
      if (size > 0) bits.write(diff > 0 ? diff : diff + (1 << size) - 1, size);
      bits.write(0, 2); // end of block
    }
  }

  return Buffer.from([
    0xff,
    0xd8,
    ...segment(0xe0, [0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]),
    ...segment(0xdb, [0, ...new Array(64).fill(1)]),
    ...segment(0xc0, [
      8,
      height >> 8,
      height & 0xff,
      width >> 8,
      width & 0xff,
      3,
      1,
      0x11,
      0,
      2,
      0x11,
      0,
      3,
      0x11,
      0,
    ]),
    ...segment(0xc4, [0x00, ...counts(3, symbols.length), ...symbols]),
    ...segment(0xc4, [0x10, ...counts(2, 1), 0x00]),
    ...segment(0xda, [3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0]),
    ...bits.finish(),
    0xff,
    0xd9,
  ]);
}

const WORLD_UUIDS = ["5b2f3c4d-1e2f-4a3b-8c4d-5e6f7a8b9c0d", "6c3a4d5e-2f3a-4b4c-9d5e-6f7a8b9c0d1e"];
const BP_UUIDS = ["7d4b5e6f-3a4b-4c5d-8e6f-7a8b9c0d1e2f", "8e5c6f7a-4b5c-4d6e-9f7a-8b9c0d1e2f3a"];
const RP_UUIDS = ["9f6d7a8b-5c6d-4e7f-8a8b-9c0d1e2f3a4b", "0a7e8b9c-6d7e-4f8a-9b9c-0d1e2f3a4b5c"];

/** The binary files of the Castle Keep world: what matters is that they come through unchanged. */
export const WORLD_FILES = {
  "level.dat": fakeBinary(1, 900),
  "db/CURRENT": "MANIFEST-000002\n",
  "db/MANIFEST-000002": fakeBinary(3, 120),
  "db/000003.log": fakeBinary(4, 4096),
  "db/000005.ldb": fakeBinary(5, 2048),
};

/**
 * The files of the world "Castle Keep" with its behaviour and resource packs,
 * named below the world's own folder, with `extraFiles` beside its own.
 */
export function castleKeepWorldFiles(extraFiles = {}) {
  return {
    "manifest.json": packManifest(WORLD_UUIDS, "world_template", {
      lock_template_options: true,
      base_game_version: [1, 21, 0],
    }),
    "levelname.txt": "Castle Keep",
    "world_icon.jpeg": flatJpeg(800, 450, [200, 120, 40]),
    "texts/en_US.lang": langFile("Castle Keep", "A keep on a cliff above the sea."),
    "texts/languages.json": JSON.stringify(["en_US"]),
    "world_behavior_packs.json": JSON.stringify([{ pack_id: BP_UUIDS[0], version: [1, 0, 0] }]),
    "world_resource_packs.json": JSON.stringify([{ pack_id: RP_UUIDS[0], version: [1, 0, 0] }]),
    "behavior_packs/CastleKeepBP/manifest.json": packManifest(BP_UUIDS, "data", {
      min_engine_version: [1, 21, 0],
    }),
    "behavior_packs/CastleKeepBP/pack_icon.png": flatPng(256, 256, [90, 160, 60]),
    "behavior_packs/CastleKeepBP/texts/en_US.lang": langFile("Castle Keep Behaviour", "The keep's guards."),
    "behavior_packs/CastleKeepBP/entities/guard.json": JSON.stringify({ format_version: "1.21.0" }),
    "resource_packs/CastleKeepRP/manifest.json": packManifest(RP_UUIDS, "resources", {
      min_engine_version: [1, 21, 0],
    }),
    "resource_packs/CastleKeepRP/pack_icon.png": flatPng(256, 256, [60, 90, 160]),
    "resource_packs/CastleKeepRP/texts/en_US.lang": langFile("Castle Keep Resources", "The keep's stones."),
    "resource_packs/CastleKeepRP/textures/blocks/keep_stone.png": flatPng(16, 16, [120, 120, 130]),
    ...WORLD_FILES,
    // The game's backup of level.dat: a package leaves it out.
    "level.dat_old": fakeBinary(2, 900),
    ...extraFiles,
  };
}

/**
 * Writes to `zipPath` the world "Castle Keep" with its behaviour and resource
 * packs, laid out as a Marketplace package, with `extraFiles` beside its own;
 * `work` holds the unzipped copy.
 */
export function writeWorldZip(work, zipPath, extraFiles = {}) {
  writeWorldTemplateZip(work, zipPath, castleKeepWorldFiles(extraFiles));
}

/**
 * A fresh home holding the Castle Keep world zip and the art pictures, and
 * the dialog answers of its road: one saved zip per name in `saves`.
 */
export function castleKeepHome(saves) {
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const source = join(home, "Castle Keep.zip");
  writeWorldZip(home, source);
  const pictures = writeArtPictures(home, [30, 50, 120]);
  const zips = saves.map((name) => join(home, "downloads", `Castle Keep ${name}.zip`));
  return { home, zips, answers: roadAnswers(source, pictures, zips) };
}

/** Writes a skin picture for each name into `folder`, Steve and Alex in turn, and answers their paths. */
export function writeSkinPictures(folder, names) {
  return names.map((name, index) => {
    const file = join(folder, `${name}.png`);
    copyFileSync(join(repoRoot, index % 2 ? "ui/public/alex_skin.png" : "ui/public/steve_skin.png"), file);
    return file;
  });
}

/** The header and module uuids of the "Old Glow" texture pack. */
export const TEXTURE_UUIDS = {
  header: "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
  module: "6b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e",
};

/** The texture pack "Old Glow" zipped at `inside` (the archive's top when empty), as a creator's tool would. */
export function writeTexturePackZip(work, zipPath, icon, inside) {
  const root = join(work, "pack");
  const pack = join(root, inside);
  mkdirSync(join(pack, "texts"), { recursive: true });
  mkdirSync(join(pack, "textures/blocks"), { recursive: true });
  writeFileSync(
    join(pack, "manifest.json"),
    JSON.stringify({
      format_version: 2,
      header: {
        name: "pack.name",
        description: "pack.description",
        uuid: TEXTURE_UUIDS.header,
        version: [1, 0, 0],
        min_engine_version: [1, 20, 0],
      },
      modules: [{ type: "resources", uuid: TEXTURE_UUIDS.module, version: [1, 0, 0] }],
    }),
  );
  writeFileSync(join(pack, "pack_icon.png"), icon);
  writeFileSync(join(pack, "texts/en_US.lang"), "pack.name=Old Glow\npack.description=Brighter ores\n");
  writeFileSync(join(pack, "textures/blocks/stone.png"), flatPng(16, 16, [120, 120, 120]));
  zipFolder(root, zipPath);
}

/**
 * Where `output` dropped a member of `input`, at any level: every key of an
 * object and every element of a list must still be there (values may differ,
 * the writers set some). Returns the paths of the lost members.
 */
export function lostMembers(input, output, path = "") {
  if (Array.isArray(input)) {
    if (!Array.isArray(output)) return [path || "(top)"];
    const lost = output.length < input.length ? [`${path}[${output.length}..${input.length - 1}]`] : [];
    return [...lost, ...input.flatMap((entry, i) => lostMembers(entry, output[i], `${path}[${i}]`))];
  }
  if (typeof input === "object" && input !== null) {
    if (typeof output !== "object" || output === null || Array.isArray(output)) return [path || "(top)"];
    return Object.keys(input).flatMap((key) =>
      key in output ? lostMembers(input[key], output[key], `${path}.${key}`) : [`${path}.${key}`],
    );
  }
  return [];
}

/** Every file below `root`, named relative to it with "/". */
export function filesBelow(root, prefix = "") {
  return readdirSync(join(root, prefix), { withFileTypes: true }).flatMap((entry) => {
    const name = prefix === "" ? entry.name : `${prefix}/${entry.name}`;
    return entry.isDirectory() ? filesBelow(root, name) : [name];
  });
}
