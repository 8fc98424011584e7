#!/usr/bin/env node
// Round trip of real content through the program: imports a folder or an
// archive through the home page's dialog in the real window, fills what the
// program asks with placeholder answers, packages it, and compares the package
// with the input file by file. Every input file ends in one class: identical,
// rewritten by a named rule (whose rewrite must keep every member the input
// had), left out by a named skip rule, or lost. Exits non-zero on any loss.
//
//   scripts/with-display.sh node scripts/roundtrip.mjs <folder or archive> [--json <report.json>]
//   node scripts/roundtrip.mjs --compare <input folder or archive> <package zip> [--json <report.json>]
//
// The second form judges a package made before, without the window.
//
// Exit status: 0 nothing lost, 1 something lost, 2 wrong arguments, 3 the run
// failed (a step that did not come within its limit among them), 4 the import
// stopped at a part it could not read (which part and the message the window
// showed are printed, and written to the JSON report), 5 the input holds no
// pack or world the tool recognises, so there is nothing to judge.
//
// Needs `make build`. With MCTOOLS_DIR naming a folder where
// @minecraft/creator-tools is installed (npm install --prefix <folder>
// @minecraft/creator-tools), Mojang's validator runs on the input and on the
// package, and the findings the package added count as losses too.
import { execFile } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, extname, join, relative, resolve } from "node:path";
import { promisify } from "node:util";
import { writeArtPictures } from "../tests/e2e/fixtures.mjs";
import { chooseMenuItem, startSession, waitUntil } from "../tests/e2e/webdriver.mjs";

const run = promisify(execFile);
const ARCHIVES = new Set([".zip", ".mcpack", ".mcaddon", ".mcworld", ".mctemplate"]);

// ---------------------------------------------------------------- files

/** Every file below `root`, relative to it, "/" between the parts; links are not followed. */
function listFiles(root) {
  const found = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.isFile()) found.push(relative(root, path).split("\\").join("/"));
    }
  };
  walk(root);
  return found.sort();
}

async function unzip(archive, folder) {
  mkdirSync(folder, { recursive: true });
  // Exit status 1 is a warning (e.g. a name with backslashes), not a failure.
  await run("unzip", ["-qq", "-o", archive, "-d", folder], { maxBuffer: 1 << 26 }).catch((error) => {
    if (error.code !== 1) throw error;
  });
}

/**
 * A repository's download holds everything in one folder: that folder is the
 * input, so the validator's paths and the input's agree.
 */
function unwrapped(folder) {
  const top = readdirSync(folder, { withFileTypes: true });
  return top.length === 1 && top[0].isDirectory() ? join(folder, top[0].name) : folder;
}

/** The input as the comparison sees it: a folder, archives unpacked, an add-on's nested packs too. */
async function inputFolder(input, work) {
  if (statSync(input).isDirectory()) return unwrapped(input);
  const folder = join(work, "input");
  await unzip(input, folder);
  if (extname(input).toLowerCase() !== ".mcaddon") return unwrapped(folder);
  for (const name of listFiles(folder)) {
    if (![".mcpack", ".mcworld", ".mctemplate"].includes(extname(name).toLowerCase())) continue;
    const nested = join(folder, name);
    await unzip(nested, join(folder, dirname(name), basename(name, extname(name))));
    rmSync(nested);
  }
  return folder;
}

/** Game JSON: comments allowed, a byte-order mark too. Null when it is no JSON. */
function parseJson(bytes) {
  try {
    return JSON.parse(withoutComments(bytes).replace(/,(\s*[}\]])/g, "$1"));
  } catch {
    return null;
  }
}

/** JSON text with its comments and byte-order mark taken out, strings as they were. */
function withoutComments(bytes) {
  const text = bytes.toString("utf8").replace(/^\uFEFF/, "");
  let out = "";
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (c === '"') {
      let j = i + 1;
      while (j < text.length && text[j] !== '"') j += text[j] === "\\" ? 2 : 1;
      out += text.slice(i, j + 1);
      i = j;
    } else if (c === "/" && text[i + 1] === "/") {
      while (i < text.length && text[i] !== "\n") i += 1;
      out += "\n";
    } else if (c === "/" && text[i + 1] === "*") {
      i = text.indexOf("*/", i + 2);
      if (i < 0) break;
      i += 1;
    } else out += c;
  }
  return out;
}

/** The [key, value] of a .lang file's lines, in order; comments and blank lines have none. */
function langLines(bytes) {
  const lines = [];
  for (const raw of bytes
    .toString("utf8")
    .replace(/^\uFEFF/, "")
    .split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("##")) continue;
    const at = line.indexOf("=");
    lines.push(at < 0 ? [line, null] : [line.slice(0, at), line.slice(at + 1)]);
  }
  return lines;
}

/** The keys of a .lang file's lines, in order. */
const langKeys = (bytes) => langLines(bytes).map(([key]) => key);

/**
 * What a rewritten .lang lost: a key, or the value of a key the form does not
 * set (`formKeys`: the pack's name and description, a skin pack's name and
 * skin lines), each under the key the writer names it by (`renamed`).
 */
function lostLangLines(before, after, formKeys, renamed = (key) => key) {
  const kept = new Map();
  for (const [key, value] of langLines(after)) {
    if (!kept.has(key)) kept.set(key, new Set());
    kept.get(key).add(value);
  }
  const lost = [];
  for (const [key, value] of langLines(before)) {
    const values = kept.get(renamed(key));
    if (!values) lost.push(key);
    else if (!formKeys.has(key) && !values.has(value)) lost.push(`${key} (value changed)`);
  }
  return lost;
}

/** The lines a pack's form sets in its language files, by the pack's kind. */
function formLangKeys(kind, renamedKeys) {
  const keys = new Set(["pack.name", "pack.description"]);
  if (kind === "skin") for (const key of renamedKeys.keys()) keys.add(key);
  return keys;
}

// ---------------------------------------------------------------- level.dat

/**
 * Bedrock's level.dat: a 4-byte version and a 4-byte length (little-endian)
 * before one named compound tag of little-endian NBT. Each tag as
 * { type, value }: a compound's value maps names to tags, a list's is
 * { of, items }, any other value is its bytes in hex (a string as text).
 * Null when the bytes are not that.
 */
function readLevelDat(bytes) {
  if (bytes.length < 8 || bytes.readUInt32LE(4) !== bytes.length - 8) return null;
  let at = 8;
  const take = (n) => {
    if (n < 0 || at + n > bytes.length) throw new RangeError("cut short");
    const start = at;
    at += n;
    return bytes.subarray(start, at);
  };
  const text = () => take(take(2).readUInt16LE(0)).toString("utf8");
  const FIXED = { 1: 1, 2: 2, 3: 4, 4: 8, 5: 4, 6: 8 };
  const ARRAYS = { 7: 1, 11: 4, 12: 8 };
  const payload = (type, depth) => {
    if (depth > 512) throw new RangeError("nested too deep");
    if (FIXED[type]) return { type, value: take(FIXED[type]).toString("hex") };
    if (ARRAYS[type]) return { type, value: take(take(4).readInt32LE(0) * ARRAYS[type]).toString("hex") };
    if (type === 8) return { type, value: text() };
    if (type === 9) {
      const of = take(1)[0];
      const count = take(4).readInt32LE(0);
      const items = [];
      for (let i = 0; i < count; i += 1) items.push(payload(of, depth + 1));
      return { type, value: { of, items } };
    }
    if (type === 10) {
      const value = new Map();
      for (let tag = take(1)[0]; tag !== 0; tag = take(1)[0]) {
        const name = text();
        value.set(name, payload(tag, depth + 1));
      }
      return { type, value };
    }
    throw new RangeError(`no tag type ${type}`);
  };
  try {
    if (take(1)[0] !== 10) return null;
    text();
    const root = payload(10, 0);
    return at === bytes.length ? { version: bytes.readUInt32LE(0), root } : null;
  } catch {
    return null;
  }
}

/** The tags of `before` that `after` lacks or holds with another value; the world's name may change. */
function lostTags(before, after, path = "") {
  if (!after || after.type !== before.type) return [path || "$"];
  if (before.type === 10) {
    const lost = [];
    for (const [name, tag] of before.value) {
      const inside = `${path}/${name}`;
      if (path === "" && name === "LevelName") {
        if (after.value.get(name)?.type !== 8) lost.push(inside);
      } else lost.push(...lostTags(tag, after.value.get(name), inside));
    }
    return lost;
  }
  if (before.type === 9) {
    if (after.value.of !== before.value.of && before.value.items.length > 0) return [`${path} (list type)`];
    return before.value.items.flatMap((item, index) =>
      lostTags(item, after.value.items[index], `${path}[${index}]`),
    );
  }
  return before.value === after.value ? [] : [`${path} (value changed)`];
}

// ---------------------------------------------------------------- pictures

/** A PNG's or JPEG's width and height, or null. */
function pictureSize(bytes) {
  if (bytes.length >= 24 && bytes.readUInt32BE(0) === 0x89504e47)
    return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  for (let at = 2; at + 9 < bytes.length;) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    // Start of frame: every SOFn but the huffman (C4), arithmetic (CC) and JPEG-extension (C8) markers.
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker))
      return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
    at += 2 + length;
  }
  return null;
}

/** The sizes the art page writes an icon at: a pack icon square, the world icon 800 × 450. */
const ART_PAGE_ICON = {
  "pack_icon.png": ([width, height]) => width === height && width > 0,
  "world_icon.jpeg": ([width, height]) => width === 800 && height === 450,
};

/** Members of `input` missing from `output`, as JSON paths; values may differ. */
function lostMembers(input, output, path = "$") {
  if (input === null || typeof input !== "object") return [];
  if (output === null || typeof output !== "object" || Array.isArray(input) !== Array.isArray(output))
    return [path];
  const lost = [];
  if (Array.isArray(input)) {
    input.forEach((value, index) => {
      if (index >= output.length) lost.push(`${path}[${index}]`);
      else lost.push(...lostMembers(value, output[index], `${path}[${index}]`));
    });
  } else {
    for (const [key, value] of Object.entries(input)) {
      if (!Object.hasOwn(output, key)) lost.push(`${path}.${key}`);
      else lost.push(...lostMembers(value, output[key], `${path}.${key}`));
    }
  }
  return lost;
}

// ---------------------------------------------------------------- rules

/** The skip rules of the import copy and the package, each with its name; the first that applies. */
const SKIP_RULES = [
  [
    "game history or backup file",
    (p, n) =>
      ["world_behavior_pack_history.json", "world_resource_pack_history.json", "level.dat_old"].includes(n),
  ],
  ["repository file (README.md, .mcattributes)", (p, n) => n === "README.md" || n === ".mcattributes"],
  ["Finder junk", (p) => p.includes("__MACOSX/") || p.includes(".DS_Store")],
  ["hidden file or folder", (p) => p.split("/").some((part) => part.startsWith("."))],
  [
    // Inside a pack (below the folder holding its manifest) "build" and "target" are the creator's own.
    "build or dependency folder",
    (p, n, root) => {
      const folders = p.split("/").slice(0, -1);
      const outside = root?.fromManifest ? root.folder.split("/").filter(Boolean).length : folders.length;
      return folders.some(
        (part, index) =>
          part === "node_modules" || (index < outside && (part === "target" || part === "build")),
      );
    },
  ],
  ["TypeScript source", (p, n) => n.endsWith(".ts")],
  ["archive inside the source", (p, n) => n.endsWith(".zip") || n.endsWith(".rar")],
  [
    "world database leftover (db/LOCK, db/lost/)",
    (p) => /(^|\/)db\/LOCK$/.test(p) || /(^|\/)db\/lost\//.test(p),
  ],
];

/** The files the program rewrites, relative to their pack or world, each with its rule. */
const REWRITE_RULES = [
  ["manifest", (r) => r === "manifest.json"],
  ["language file", (r) => /^texts\/[^/]+\.lang$/.test(r)],
  ["languages list", (r) => r === "texts/languages.json"],
  ["skins list", (r) => r === "skins.json"],
  ["pack icon from the art page", (r) => r === "pack_icon.png"],
  ["world name", (r) => r === "levelname.txt"],
  ["world icon from the art page", (r) => r === "world_icon.jpeg"],
  ["world pack references", (r) => r === "world_behavior_packs.json" || r === "world_resource_packs.json"],
  ["world settings", (r) => r === "level.dat"],
];

// Repository files beside a world's own files, which packaging leaves out of the template.
const WORLD_TOOLING_FILE =
  /^(package(-lock)?\.json|tsconfig(\..+)?\.json|jsconfig\.json|eslint\.config\..+|\.eslintrc.*|\.prettierrc.*|.*\.md|license(\..+)?|crowdin\.ya?ml|\.git.*|\.editorconfig|\.npmrc|.*\.ts|.*\.py)$/i;
const WORLD_TOOLING_FOLDER = /^(scripts|tools|node_modules|\.git.*|\.vscode|\.idea)$/i;
const isWorldTooling = (inside) => {
  const parts = inside.split("/");
  return parts.length === 1 ? WORLD_TOOLING_FILE.test(parts[0]) : WORLD_TOOLING_FOLDER.test(parts[0]);
};

const ruleOf = (rules, ...args) => rules.find(([, applies]) => applies(...args))?.[0] ?? null;

// ---------------------------------------------------------------- packs

/**
 * The packs and worlds below `root`: folder, kind, uuid and module types. A
 * manifest the tool cannot read still makes its folder a pack, of no known
 * kind, named by `unreadable`: its files are judged, never taken for foreign
 * content.
 */
function findRoots(root, files) {
  const roots = [];
  for (const file of files) {
    const name = basename(file);
    const folder = dirname(file) === "." ? "" : dirname(file);
    if (name === "manifest.json") {
      const bytes = readFileSync(join(root, file));
      const manifest = parseJson(bytes);
      if (manifest === null || typeof manifest !== "object" || Array.isArray(manifest)) {
        const known = roots.find((r) => r.folder === folder);
        if (known) known.unreadable = file;
        else roots.push({ folder, kind: "pack", uuid: null, unreadable: file, manifestBytes: bytes });
        continue;
      }
      const types = Array.isArray(manifest?.modules) ? manifest.modules.map((m) => m?.type) : [];
      // A pack is known by its manifest's header; its modules, when it has any, tell its kind.
      const header = manifest?.header !== null && typeof manifest?.header === "object";
      if (types.length === 0 && !header) continue;
      const kind =
        types.length === 0
          ? "pack"
          : types.includes("world_template")
            ? "world"
            : types.includes("skin_pack")
              ? "skin"
              : types.includes("resources")
                ? "resources"
                : "behaviour";
      if (kind === "world" && roots.some((r) => r.folder === folder)) continue;
      roots.push({ folder, kind, uuid: manifest?.header?.uuid ?? null, fromManifest: true });
    } else if (name === "level.dat" && !roots.some((r) => r.folder === folder)) {
      roots.push({ folder, kind: "world", uuid: null });
    }
  }
  return roots.filter((r, i) => roots.findIndex((o) => o.folder === r.folder) === i);
}

/** Each input root's root in the package: by uuid, else the only one of its kind left. */
function matchRoots(inputs, outputs) {
  const pairs = new Map();
  const taken = new Set();
  // A manifest the tool cannot read travels byte for byte: its pack is where the same manifest is.
  for (const root of inputs.filter((r) => r.manifestBytes)) {
    const match = outputs.find((o) => !taken.has(o) && o.manifestBytes?.equals(root.manifestBytes));
    if (match) {
      pairs.set(root, match);
      taken.add(match);
    }
  }
  for (const root of inputs) {
    if (pairs.has(root)) continue;
    // A pack of no known kind (no modules) is matched by its uuid alone.
    const match = outputs.find(
      (o) =>
        !taken.has(o) &&
        o.uuid &&
        o.uuid === root.uuid &&
        (o.kind === root.kind || root.kind === "pack" || o.kind === "pack"),
    );
    if (match) {
      pairs.set(root, match);
      taken.add(match);
    }
  }
  for (const kind of ["world", "skin", "resources", "behaviour", "pack"]) {
    const left = inputs.filter((r) => r.kind === kind && !pairs.has(r));
    const free = outputs.filter((o) => o.kind === kind && !taken.has(o));
    if (left.length === 1 && free.length === 1) {
      pairs.set(left[0], free[0]);
      taken.add(free[0]);
    }
  }
  return pairs;
}

const within = (file, folder) => folder === "" || file === folder || file.startsWith(`${folder}/`);

/** The innermost root holding `file`. */
const rootOf = (roots, file) =>
  roots.filter((r) => within(file, r.folder)).sort((a, b) => b.folder.length - a.folder.length)[0] ?? null;

// ---------------------------------------------------------------- comparison

/**
 * The skin writer names each skin's texture and name key by its own rule:
 * skin for skin, the input's texture and `skin.<pack>.<name>` key, and the
 * ones the package's skins.json gives that skin; and the pack's name key
 * `skinpack.<pack>` by the pack's.
 */
function skinRenames(inputRoot, contentRoot, pairs) {
  const textures = new Map();
  const keys = new Map();
  // Each texture's path in the package and in the input, as the validator writes paths.
  const texturePaths = [];
  // The same skin: by its name where the writer kept it, else by its place.
  const counterpart = (after, skin, index) => {
    const at = after.findIndex((entry) => entry?.localization_name === skin?.localization_name);
    return after[at >= 0 ? at : index];
  };
  const read = (path) => (existsSync(path) ? parseJson(readFileSync(path)) : null);
  for (const [input, output] of pairs) {
    if (input.kind !== "skin") continue;
    const before = read(join(inputRoot, input.folder, "skins.json"));
    const after = read(join(contentRoot, output.folder, "skins.json"));
    if (!Array.isArray(before?.skins) || !Array.isArray(after?.skins)) continue;
    // The pack's own name line follows the pack's key too.
    if (before.localization_name && after.localization_name)
      keys.set(`skinpack.${before.localization_name}`, `skinpack.${after.localization_name}`);
    before.skins.forEach((skin, index) => {
      const packed = counterpart(after.skins, skin, index);
      if (!packed) return;
      if (skin.texture && packed.texture) {
        textures.set(skin.texture, packed.texture);
        texturePaths.push([`/${output.folder}/${packed.texture}`, `/${input.folder}/${skin.texture}`]);
      }
      if (skin.localization_name && packed.localization_name)
        keys.set(
          `skin.${before.localization_name}.${skin.localization_name}`,
          `skin.${after.localization_name}.${packed.localization_name}`,
        );
    });
  }
  return {
    textures,
    keys,
    texturePaths,
    /** Lays the package's skins in the input's order, so members are compared skin for skin. */
    alignSkins(before, after) {
      if (!Array.isArray(before?.skins) || !Array.isArray(after?.skins)) return;
      after.skins = before.skins.map((skin, index) => counterpart(after.skins, skin, index) ?? {});
    },
  };
}

/** Whether both are PNG pictures of the same width and height. */
function samePngSize(a, b) {
  const png = (bytes) => bytes.length >= 24 && bytes.readUInt32BE(0) === 0x89504e47;
  return (
    png(a) && png(b) && a.readUInt32BE(16) === b.readUInt32BE(16) && a.readUInt32BE(20) === b.readUInt32BE(20)
  );
}

/** The world's names the package gives: its language files' "pack.name" and its level.dat's LevelName. */
function worldNames(contentRoot, folder) {
  const names = new Set();
  const texts = join(contentRoot, folder, "texts");
  if (existsSync(texts)) {
    for (const file of readdirSync(texts).filter((f) => f.endsWith(".lang")))
      for (const [key, value] of langLines(readFileSync(join(texts, file))))
        if (key === "pack.name" && value !== null) names.add(value.split("~LINEBREAK~").join(" ").trim());
  }
  const level = join(contentRoot, folder, "level.dat");
  const levelName = existsSync(level) ? readLevelDat(readFileSync(level))?.root.value.get("LevelName") : null;
  if (levelName?.type === 8) names.add(levelName.value.trim());
  return names;
}

/**
 * A file the package holds changed, judged by what its rule may change: the
 * reason it is lost (`why`), or the members it lost. An input that does not
 * parse travels byte for byte, so any change to it is a loss.
 */
function judgeRewrite({ name, inside, root, bytes, packaged, renames, contentRoot, target }) {
  const members = [];
  if (name.endsWith(".json")) {
    const [before, after] = [parseJson(bytes), parseJson(packaged)];
    if (before === null) return { why: "its input is no JSON the tool reads, yet it was changed", members };
    if (root?.kind === "skin" && inside === "skins.json") renames.alignSkins(before, after);
    if (after === null) members.push("$ (no longer JSON)");
    else members.push(...lostMembers(before, after));
  } else if (name.endsWith(".lang")) {
    const renamed = (key) => (root?.kind === "skin" ? (renames.keys.get(key) ?? key) : key);
    members.push(...lostLangLines(bytes, packaged, formLangKeys(root?.kind, renames.keys), renamed));
  } else if (name === "level.dat") {
    const [before, after] = [readLevelDat(bytes), readLevelDat(packaged)];
    if (before === null)
      return { why: "its input is no level.dat the tool reads, yet it was changed", members };
    if (after === null) members.push("$ (no longer a level.dat)");
    else {
      if (after.version !== before.version) members.push("$version");
      members.push(...lostTags(before.root, after.root));
    }
  } else if (name === "levelname.txt") {
    const written = packaged
      .toString("utf8")
      .replace(/\r?\n$/, "")
      .trim();
    if (!worldNames(contentRoot, target.folder).has(written))
      return { why: `holds ${JSON.stringify(written)}, which is not the world's name`, members };
  } else if (ART_PAGE_ICON[name]) {
    const [before, after] = [pictureSize(bytes), pictureSize(packaged)];
    if (after === null) return { why: "no longer a picture", members };
    const same = before !== null && before[0] === after[0] && before[1] === after[1];
    if (!same && !ART_PAGE_ICON[name](after))
      return { why: `changed size from ${before?.join("×") ?? "?"} to ${after.join("×")}`, members };
  } else return { why: "changed, and nothing tells what its rule may change", members };
  return { why: null, members };
}

function compare(inputRoot, outputRoot) {
  const inFiles = listFiles(inputRoot);
  const outFiles = listFiles(outputRoot);
  const content = outFiles.filter((f) => f.startsWith("Content/")).map((f) => f.slice(8));
  const contentRoot = join(outputRoot, "Content");
  const inRoots = findRoots(inputRoot, inFiles);
  const outRoots = findRoots(contentRoot, content);
  const pairs = matchRoots(inRoots, outRoots);
  const report = {
    identical: [],
    rewritten: [],
    skipped: [],
    lost: [],
    lostMembers: [],
    changedValues: 0,
    pairs,
    inputRoots: inRoots,
    unreadableManifests: inRoots.filter((r) => r.unreadable).map((r) => r.unreadable),
  };
  const used = new Set();
  const renames = skinRenames(inputRoot, contentRoot, pairs);
  report.texturePaths = renames.texturePaths;

  for (const file of inFiles) {
    const name = basename(file);
    const root = rootOf(inRoots, file);
    const target = root && pairs.get(root);
    const inside = root
      ? relative(root.folder || ".", file)
          .split("\\")
          .join("/")
      : file;
    const movedTo = root?.kind === "skin" ? (renames.textures.get(inside) ?? inside) : inside;
    const outFile = target ? (target.folder ? `${target.folder}/${movedTo}` : movedTo) : null;
    const outPath = outFile ? join(contentRoot, outFile) : null;
    const bytes = readFileSync(join(inputRoot, file));
    if (outPath && existsSync(outPath)) {
      used.add(outFile);
      const packaged = readFileSync(outPath);
      if (packaged.equals(bytes)) {
        if (movedTo === inside) report.identical.push(file);
        else report.rewritten.push({ file, rule: "skin texture named by the skin writer's rule" });
        continue;
      }
      // The skin rule clears the pixels the game does not use: a skin's texture is
      // written again, at the size it had.
      if (root?.kind === "skin" && renames.textures.has(inside) && samePngSize(bytes, packaged)) {
        report.rewritten.push({ file, rule: "skin texture masked by the skin rule" });
        continue;
      }
      const rule = ruleOf(REWRITE_RULES, inside);
      if (!rule) {
        report.lost.push({ file, why: `changed in ${outFile} without a rule` });
        continue;
      }
      const { why, members } = judgeRewrite({
        name,
        inside,
        root,
        bytes,
        packaged,
        renames,
        contentRoot,
        target,
      });
      if (why) {
        report.lost.push({ file, why: `${outFile}: ${why}` });
        continue;
      }
      report.rewritten.push({ file, rule, outFile });
      for (const member of members) report.lostMembers.push({ file, member });
      continue;
    }
    const skip = ruleOf(SKIP_RULES, file, name, root);
    if (skip) report.skipped.push({ file, rule: skip });
    else if (root?.kind === "world" && isWorldTooling(inside))
      report.skipped.push({ file, rule: "repository file beside the world (foreign content)" });
    else if (!root) report.skipped.push({ file, rule: "not part of any pack or world (foreign content)" });
    else if (!target) {
      const pack = `${root.kind === "pack" ? "pack" : `${root.kind} pack`} ${root.folder || "."}`;
      const unread = root.unreadable ? ` (its manifest ${root.unreadable} does not parse)` : "";
      report.lost.push({ file, why: `its ${pack}${unread} is not in the package` });
    } else report.lost.push({ file, why: `missing from ${outFile}` });
  }
  report.added = content.filter((f) => !used.has(f));
  return report;
}

// ---------------------------------------------------------------- game format

/** Game JSON as the game reads it: comments and a byte-order mark allowed, no trailing commas. */
function parseStrictGameJson(bytes) {
  try {
    return JSON.parse(withoutComments(bytes));
  } catch {
    return undefined;
  }
}

/**
 * What the game could not read in a language file: a line that is neither
 * blank, a "##" comment nor "key=value" (the game reads one line per key, so
 * a value's raw line break leaves the rest as noise), and a key given twice.
 */
function langFaults(bytes) {
  const faults = [];
  const seen = new Set();
  for (const raw of bytes
    .toString("utf8")
    .replace(/^\uFEFF/, "")
    .split("\n")) {
    const line = raw.replace(/\r$/, "").trim();
    if (line === "" || line.startsWith("##")) continue;
    const at = line.indexOf("=");
    const key = at < 0 ? "" : line.slice(0, at).trim();
    if (key === "") faults.push(`line is not key=value: ${JSON.stringify(line.slice(0, 80))}`);
    else if (seen.has(key)) faults.push(`key given twice: ${key}`);
    else seen.add(key);
  }
  return faults;
}

/** What the game could not read in a JSON file; "languages.json" must list each language once. */
function jsonFaults(bytes, inside) {
  const parsed = parseStrictGameJson(bytes);
  if (parsed === undefined) return ["not JSON the game reads"];
  if (!inside.endsWith("texts/languages.json")) return [];
  if (!Array.isArray(parsed) || parsed.some((entry) => typeof entry !== "string"))
    return ["languages.json is not a list of language names"];
  return parsed
    .filter((entry, index) => parsed.indexOf(entry) !== index)
    .map((entry) => `lists ${entry} twice`);
}

/**
 * Every language and JSON file the program wrote (rewritten or added), read
 * as the game reads it; a fault its input file had already is not counted.
 * And every pack whose manifest names it by a language key ("pack.name",
 * "skinpack.<key>") has that key in "texts/en_US.lang", which the game falls
 * back to in every language the pack lacks.
 */
function gameFormatFaults(inputRoot, outputRoot, report) {
  const contentRoot = join(outputRoot, "Content");
  const written = [
    ...report.rewritten.filter((entry) => entry.outFile).map((entry) => [entry.outFile, entry.file]),
    ...report.added.map((outFile) => [outFile, null]),
  ];
  const faults = [];
  for (const [outFile, inFile] of written) {
    const check = outFile.endsWith(".lang") ? langFaults : outFile.endsWith(".json") ? jsonFaults : null;
    if (!check) continue;
    const before = new Set(inFile ? check(readFileSync(join(inputRoot, inFile)), inFile) : []);
    for (const fault of check(readFileSync(join(contentRoot, outFile)), outFile))
      if (!before.has(fault)) faults.push({ file: `Content/${outFile}`, fault });
  }
  for (const root of findRoots(contentRoot, listFiles(contentRoot))) {
    const manifest = parseJson(readFileSync(join(contentRoot, root.folder, "manifest.json")));
    const name = typeof manifest?.header?.name === "string" ? manifest.header.name.trim() : "";
    if (name !== "pack.name" && !name.startsWith("skinpack.")) continue;
    const english = join(contentRoot, root.folder, "texts/en_US.lang");
    const keys = existsSync(english) ? langKeys(readFileSync(english)) : [];
    if (!keys.includes(name))
      faults.push({
        file: `Content/${root.folder}/texts/en_US.lang`,
        fault: `no ${name} line for the manifest's name`,
      });
  }
  return faults;
}

// ---------------------------------------------------------------- validator

async function validate(folder, out) {
  const tools = process.env.MCTOOLS_DIR;
  if (!tools) return null;
  const cli = join(tools, "node_modules/@minecraft/creator-tools/cli/index.mjs");
  if (!existsSync(cli)) throw new Error(`MCTOOLS_DIR: no @minecraft/creator-tools in ${tools}`);
  rmSync(out, { recursive: true, force: true });
  await run("node", [cli, "validate", "main", "-i", folder, "-o", out, "--offline", "--single"], {
    maxBuffer: 1 << 26,
    timeout: 600000,
  }).catch(() => undefined); // failed tests end it non-zero; the report says what
  const csvs = readdirSync(out).filter((f) => f.endsWith(".csv"));
  if (csvs.length === 0) throw new Error(`the validator wrote no report for ${folder}`);
  const rows = [];
  // Pointed at a folder of several packs, it writes one report a pack, named after the pack's
  // folder in lower case, with paths inside that pack.
  const tops = readdirSync(folder);
  for (const csv of csvs) {
    const own = csvs.length > 1 ? tops.find((top) => `${top.toLowerCase()}.csv` === csv) : undefined;
    rows.push(...csvRows(readFileSync(join(out, csv), "utf8"), own ? `/${own}` : ""));
  }
  return rows;
}

/** The findings of one validator report, each path below `prefix`. */
function csvRows(report, prefix) {
  const rows = [];
  for (const line of report.split("\n").slice(1)) {
    const cells = [...line.matchAll(/("(?:[^"]|"")*"|[^,]*)(,|$)/g)].map((m) =>
      m[1].replace(/^"|"$/g, "").replace(/""/g, '"'),
    );
    if (cells.length < 7) continue;
    const [test, id, type, , message, , path] = cells;
    // A test's own summary ("Found 2 errors in ...") counts what its rows already say.
    if (!/error|warning/i.test(type)) continue;
    rows.push({ test, id, type, message, path: path && prefix ? `${prefix}${path}` : path });
  }
  return rows;
}

/**
 * The validator's findings on the package that the input did not have, paths
 * read as the input's: a skin texture's by the skin writer's renames, others
 * by their pack's folder.
 */
function addedFindings(before, after, pairs, texturePaths = []) {
  const moves = [...pairs].map(([input, output]) => [`/${output.folder}`, `/${input.folder}`]);
  moves.sort((a, b) => b[0].length - a[0].length);
  const asInput = (text) => {
    for (const [from, to] of texturePaths) if (text.includes(from)) return text.split(from).join(to);
    for (const [from, to] of moves)
      if (from !== "/" && text.includes(from)) return text.split(from).join(to === "/" ? "" : to);
    return text;
  };
  // The validator names a pack by its folder, or "Unnamed pack" for the folder it was pointed at.
  const names = [...pairs].flatMap(([input, output]) => [basename(input.folder), basename(output.folder)]);
  const escaped = names.filter(Boolean).map((name) => name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  const packNames = new RegExp(`\\b(${["Unnamed pack", ...escaped].join("|")})\\b`, "g");
  const key = (row, map) =>
    [row.test, row.id, map(row.message).replace(packNames, "<pack>"), map(row.path)].join("|");
  const seen = new Map();
  for (const row of before)
    seen.set(
      key(row, (t) => t),
      (seen.get(key(row, (t) => t)) ?? 0) + 1,
    );
  const added = [];
  for (const row of after) {
    const k = key(row, asInput);
    const count = seen.get(k) ?? 0;
    if (count > 0) seen.set(k, count - 1);
    else added.push(row);
  }
  return added;
}

// ---------------------------------------------------------------- limits and stops

/** An import the window stopped: the parts its dialog marks as failed, and what it told the user. */
class ImportStopped extends Error {
  constructor(parts, shown) {
    super(`the import stopped at ${parts.length ? parts.join(", ") : "no part"}: ${shown}`);
    this.parts = parts;
    this.shown = shown;
  }
}

/**
 * What `work()` gives, or a failure naming `what` once `seconds` have passed:
 * a step that never comes (a driver call that hangs among them) ends the run.
 */
async function withinLimit(what, seconds, work) {
  let timer;
  const limit = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`${what} did not come within ${seconds} s`)), seconds * 1000);
  });
  try {
    return await Promise.race([work(), limit]);
  } finally {
    clearTimeout(timer);
  }
}

/** The parts of the import dialog with a failed status, and whether any part is still being read. */
const importStatuses = (session) =>
  session.execute(`
    const rows = [...document.querySelectorAll("[data-testid^=import-item-]")];
    const status = (row) => row.querySelector("[data-testid=import-status]")?.dataset.status;
    return {
      failed: rows.filter((row) => status(row) === "3").map((row) => row.dataset.testid.slice(12)),
      running: rows.some((row) => status(row) === "0"),
    };`);

const errorToasts = (session) =>
  session
    .execute(
      "return [...document.querySelectorAll('[data-sonner-toast][data-type=error]')].map((t) => t.textContent.trim()).join(' | ');",
    )
    .catch(() => "");

/**
 * Waits for the import to end: on the art page, or stopped with a part marked
 * as failed (the dialog then stays open, showing why in a toast), which throws
 * `ImportStopped`.
 */
async function waitForImport(session) {
  const outcome = await waitUntil(
    async () => {
      if ((await session.url()).endsWith("/project/art/")) return { finished: true };
      const { failed, running } = await importStatuses(session);
      return failed.length > 0 && !running ? { failed } : null;
    },
    { what: "the end of the import", timeoutMs: 300000 },
  );
  if (outcome.finished) return;
  // The toast comes once the run has ended; it stays for a few seconds.
  const shown = await waitUntil(() => errorToasts(session), {
    what: "the import's message",
    timeoutMs: 10000,
  }).catch(() => "(no message shown)");
  throw new ImportStopped(outcome.failed, shown);
}

// ---------------------------------------------------------------- the window

/** The dialog answers file of the session: answers are appended while it runs. */
const answersFile = (home) => join(home, "dialog-answers.json");
function answer(home, ...entries) {
  const path = answersFile(home);
  const queued = existsSync(path) ? JSON.parse(readFileSync(path, "utf8")) : [];
  writeFileSync(path, JSON.stringify([...queued, ...entries]));
}

const present = (session, selector) =>
  session.execute("return !!document.querySelector(arguments[0]);", [selector]);

/** Imports, fills the pages and packages; the package's path, or throws with what the window said. */
async function packageThroughWindow(session, home, input, isFolder, zip) {
  const pictures = writeArtPictures(home, [90, 120, 60]);
  await session.click("[data-testid=home-import]");
  await session.waitFor("[data-testid=import-dialog]");
  await session.click(`[data-testid=${isFolder ? "open-folder-button" : "open-file-button"}]`);
  const items = await waitUntil(
    () =>
      session.execute(
        "const items = [...document.querySelectorAll('[data-testid^=import-item-]')].map((e) => e.dataset.testid); return items.length ? items : null;",
      ),
    { what: "the parts the import found", timeoutMs: 120000 },
  ).catch(async (error) => {
    throw new Error(`the import found nothing to import (${await toasts(session)}): ${error.message}`);
  });
  console.log(`import offers: ${items.join(", ")}`);
  await session.click("[data-testid=import-button]");
  await waitForImport(session).catch(async (error) => {
    if (error instanceof ImportStopped) throw error;
    throw new Error(`the import did not finish (${await toasts(session)}): ${error.message}`);
  });
  await session.waitFor("[data-testid=page-art]");

  // Placeholder art for every empty slot the page shows.
  for (const slot of ["keyArt", "partnerArt", "packIcon"]) {
    if (!(await present(session, `[data-testid=art-slot-${slot}]`))) continue;
    if (await present(session, `[data-testid=art-slot-${slot}] img`)) continue;
    answer(home, { dialog: "open", answer: [pictures[slot]] });
    await session.press(`[data-testid=art-slot-${slot}-button]`);
    await session.waitFor(`[data-testid=art-slot-${slot}] img`, 60000);
  }
  if (
    (await present(session, "#marketing-dropzone")) &&
    !(await present(session, "[data-testid=marketing-tile-5] img"))
  ) {
    answer(home, { dialog: "open", answer: pictures.shots });
    await session.press("#marketing-dropzone");
    await session.waitFor("[data-testid=marketing-tile-5] img", 60000);
  }
  if (
    (await present(session, "[data-testid=panorama-button]")) &&
    !(await present(session, "[data-testid=panorama-strip] img"))
  ) {
    answer(home, { dialog: "open", answer: [pictures.panorama] });
    await session.press("[data-testid=panorama-button]");
    await session.waitFor("[data-testid=panorama-strip] img", 60000);
  }

  // Every later page: placeholder names, descriptions and versions where a field is empty.
  for (let page = 0; page < 8; page += 1) {
    const before = await session.url();
    if (before.endsWith("/project/package/")) break;
    await session.click("[data-testid=wizard-next]");
    await waitUntil(async () => (await session.url()) !== before, { what: "the next page" });
    await new Promise((done) => setTimeout(done, 1500));
    const empty = await session.execute(`
      return [...document.querySelectorAll("input, textarea")]
        .filter((field) => !["checkbox", "file", "radio", "search", "hidden"].includes(field.type))
        .filter((field) => !field.disabled && !field.readOnly && field.value === "" && field.offsetParent !== null)
        .map((field, index) => {
          field.dataset.roundtripField = String(index);
          return [String(index), field.dataset.testid ?? field.name ?? ""];
        });`);
    for (const [index, id] of empty) {
      const text = /version/i.test(id)
        ? "1.0.0"
        : /description/i.test(id)
          ? "Placeholder description"
          : "Placeholder";
      await session.type(`[data-roundtrip-field="${index}"]`, text);
    }
  }
  if (!(await session.url()).endsWith("/project/package/")) throw new Error("never reached the package page");

  answer(home, { dialog: "save", answer: zip });
  await session.click("[data-testid=package-start]");
  const outcome = await waitUntil(
    async () =>
      ((await present(session, "[data-testid=package-result]")) && "result") ||
      ((await present(session, "[data-testid=package-failure]")) && "failure") ||
      (!(await present(session, "[data-testid=package-progress]")) &&
        (await present(session, "[data-testid=package-start]")) &&
        (await toasts(session)) !== "" &&
        "refused"),
    { what: "the end of the packaging run", timeoutMs: 600000 },
  );
  if (outcome === "refused") {
    // A Marketplace rule the content breaks (say, more than two free skins): the
    // unfinished package writes what the project holds all the same, which is
    // what the round trip compares. The save answer queued above is still unused.
    const refusal = await toasts(session);
    console.log(`packaging refused: ${refusal}; writing the unfinished package instead`);
    await chooseMenuItem("save_unfinished_package");
    await waitUntil(() => existsSync(zip) && !existsSync(`${zip}.part`), {
      what: "the unfinished package",
      timeoutMs: 600000,
    });
    await waitUntil(async () => !(await present(session, "[data-testid=package-progress]")), {
      what: "the end of the unfinished run",
      timeoutMs: 600000,
    });
    return { zip, refusal };
  }
  if (outcome !== "result" || !existsSync(zip)) {
    throw new Error(`packaging did not succeed (${outcome}): ${await toasts(session)}`);
  }
  return { zip, refusal: null };
}

const toasts = (session) =>
  session
    .execute(
      "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent).join(' | ');",
    )
    .catch(() => "");

// ---------------------------------------------------------------- main

/** The longest any single step outside the window's own waits may take; the whole run gets more. */
const STEP_LIMIT_S = 600;
const RUN_LIMIT_S = 5400;

/** A stopped import is a result: which parts, and what the window said, on the console and in the report. */
function reportStoppedImport(input, stop, jsonPath) {
  console.log(`\n${input}`);
  console.log(`import stopped at: ${stop.parts.length ? stop.parts.join(", ") : "no part"}`);
  console.log(`message shown: ${stop.shown}`);
  if (jsonPath) {
    writeFileSync(
      jsonPath,
      JSON.stringify({ input, stopped: { parts: stop.parts, message: stop.shown } }, null, 2),
    );
  }
}

async function main() {
  const args = process.argv.slice(2);
  const jsonAt = args.indexOf("--json");
  const jsonPath = jsonAt >= 0 ? args.splice(jsonAt, 2)[1] : null;
  const compareAt = args.indexOf("--compare");
  if (compareAt >= 0 && args.length === 3) {
    const [input, zip] = args.splice(compareAt, 3).slice(1);
    return comparePackage(input, zip, jsonPath);
  }
  if (args.length !== 1 || compareAt >= 0) {
    console.error(
      "usage: roundtrip.mjs <folder or archive> [--json <report.json>]\n" +
        "       roundtrip.mjs --compare <input folder or archive> <package zip> [--json <report.json>]",
    );
    process.exit(2);
  }
  const input = resolve(args[0]);
  const isFolder = statSync(input).isDirectory();
  if (!isFolder && !ARCHIVES.has(extname(input).toLowerCase()))
    throw new Error(`${input}: not a folder or a pack archive`);
  const work = mkdtempSync(join(tmpdir(), "tessivar-roundtrip-"));
  // Nothing the tool could judge is not taken through the window at all.
  const inputRoot = await inputFolder(input, work);
  if (findRoots(inputRoot, listFiles(inputRoot)).length === 0)
    process.exit(nothingToJudge(input, work, inputRoot, jsonPath));
  const home = join(work, "home");
  mkdirSync(home, { recursive: true });
  const zip = join(work, "Roundtrip Package.zip");
  answer(home, { dialog: "open", answer: input });

  let refusal = null;
  const session = await withinLimit("the program's window", STEP_LIMIT_S, () =>
    startSession({ home, env: { TESSIVAR_TEST_DIALOG_RESPONSES: answersFile(home) } }),
  );
  const close = () =>
    withinLimit("the end of the session", STEP_LIMIT_S, () => session.close()).catch(() => undefined);
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    ({ refusal } = await withinLimit("the round trip through the window", RUN_LIMIT_S, () =>
      packageThroughWindow(session, home, input, isFolder, zip),
    ));
  } catch (error) {
    await withinLimit("the screenshot", 120, () => session.screenshot(join(work, "failure.png"))).catch(
      () => undefined,
    );
    if (error instanceof ImportStopped) {
      reportStoppedImport(input, error, jsonPath);
      console.log(`kept for a look: ${work}`);
      await close();
      process.exit(4);
    }
    console.error(`FAILED: ${error.message} (screenshot in ${work})`);
    await close();
    process.exit(3);
  }
  await close();
  process.exit(await judgePackage({ input, inputRoot, work, zip, jsonPath, refusal }));
}

/**
 * Compares the package `zip` with the input, prints what it found and writes
 * the JSON report; the exit status: 0 nothing lost, 1 something lost, 5
 * nothing to judge.
 */
async function judgePackage({ input, inputRoot, work, zip, jsonPath, refusal }) {
  inputRoot ??= await inputFolder(input, work);
  const outputRoot = join(work, "package");
  await unzip(zip, outputRoot);
  const report = compare(inputRoot, outputRoot);
  if (report.inputRoots.length === 0) return nothingToJudge(input, work, inputRoot, jsonPath);
  const formatFaults = gameFormatFaults(inputRoot, outputRoot, report);

  let added = null;
  if (process.env.MCTOOLS_DIR) {
    const before = await validate(inputRoot, join(work, "validator-input"));
    const after = await validate(join(outputRoot, "Content"), join(work, "validator-package"));
    added = addedFindings(before, after, report.pairs, report.texturePaths);
  }

  const count = (list, field) =>
    Object.entries(
      list.reduce((all, entry) => ({ ...all, [entry[field]]: (all[entry[field]] ?? 0) + 1 }), {}),
    )
      .map(([rule, n]) => `    ${n}  ${rule}`)
      .join("\n");
  console.log(`\n${input}`);
  if (refusal) console.log(`packaged unfinished; the checks refused: ${refusal}`);
  console.log(
    `packs matched: ${[...report.pairs].map(([i, o]) => `${i.folder || "."} -> Content/${o.folder}`).join(", ")}`,
  );
  for (const file of report.unreadableManifests)
    console.log(`manifest not read: ${file} does not parse; its folder's files are judged all the same`);
  console.log(`identical: ${report.identical.length}`);
  console.log(`rewritten: ${report.rewritten.length}\n${count(report.rewritten, "rule")}`);
  console.log(`left out:  ${report.skipped.length}\n${count(report.skipped, "rule")}`);
  console.log(`lost:      ${report.lost.length}`);
  for (const { file, why } of report.lost) console.log(`    LOST ${file}: ${why}`);
  console.log(`lost members: ${report.lostMembers.length}`);
  for (const { file, member } of report.lostMembers) console.log(`    LOST ${file}: ${member}`);
  console.log(`added by the package: ${report.added.length}`);
  console.log(`game format faults: ${formatFaults.length}`);
  for (const { file, fault } of formatFaults) console.log(`    FAULT ${file}: ${fault}`);
  if (added) {
    console.log(`validator findings added: ${added.length}`);
    for (const row of added)
      console.log(`    ADDED [${row.test}${row.id}] ${row.type}: ${row.message} ${row.path}`);
  } else console.log("validator: not run (set MCTOOLS_DIR)");
  if (jsonPath) {
    writeFileSync(
      jsonPath,
      JSON.stringify(
        {
          input,
          refusal,
          unreadableManifests: report.unreadableManifests,
          identical: report.identical.length,
          rewritten: report.rewritten.length,
          skipped: report.skipped.length,
          lost: report.lost,
          lostMembers: report.lostMembers,
          added: report.added.length,
          formatFaults,
          validatorAdded: added,
        },
        null,
        2,
      ),
    );
  }
  const losses = report.lost.length + report.lostMembers.length + formatFaults.length + (added?.length ?? 0);
  // What was lost can be looked at: the package and the validator's reports stay.
  if (losses > 0) console.log(`kept for a look: ${work}`);
  else rmSync(work, { recursive: true, force: true });
  return losses > 0 ? 1 : 0;
}

/**
 * An input holding no pack and no world has nothing a package could keep or
 * lose: it is no judgement, and says so (exit status 5).
 */
function nothingToJudge(input, work, inputRoot, jsonPath) {
  const files = listFiles(inputRoot).length;
  console.log(`\n${input}`);
  console.log(
    `nothing to judge: no pack or world recognised among the input's ${files} files (a pack's manifest.json, a world's level.dat)`,
  );
  if (jsonPath) writeFileSync(jsonPath, JSON.stringify({ input, recognised: false, files }, null, 2));
  rmSync(work, { recursive: true, force: true });
  return 5;
}

/** `--compare <input> <package zip>`: judges a package made before, without the window. */
async function comparePackage(input, zip, jsonPath) {
  for (const path of [input, zip]) if (!existsSync(path)) throw new Error(`${path}: no such file or folder`);
  const work = mkdtempSync(join(tmpdir(), "tessivar-roundtrip-"));
  process.exit(
    await judgePackage({ input: resolve(input), work, zip: resolve(zip), jsonPath, refusal: null }),
  );
}

main().catch((error) => {
  console.error(error);
  process.exit(3);
});
