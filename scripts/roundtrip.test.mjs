// The round-trip tool's judgement, through `--compare`: a package made from a
// small world by hand, and each way of losing something from it.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { writeFiles, zipFolder } from "../tests/e2e/fixtures.mjs";

const run = promisify(execFile);
const tool = join(import.meta.dirname, "roundtrip.mjs");

// ---------------------------------------------------------------- little-endian NBT

const text = (value) => {
  const bytes = Buffer.from(value, "utf8");
  const length = Buffer.alloc(2);
  length.writeUInt16LE(bytes.length);
  return Buffer.concat([length, bytes]);
};
const int = (value) => {
  const bytes = Buffer.alloc(4);
  bytes.writeInt32LE(value);
  return bytes;
};
const long = (value) => {
  const bytes = Buffer.alloc(8);
  bytes.writeBigInt64LE(value);
  return bytes;
};
const float = (value) => {
  const bytes = Buffer.alloc(4);
  bytes.writeFloatLE(value);
  return bytes;
};
/** A compound's payload: [type, name, payload] tags, then the end tag. */
const compound = (tags) =>
  Buffer.concat([
    ...tags.flatMap(([type, name, payload]) => [Buffer.from([type]), text(name), payload]),
    Buffer.from([0]),
  ]);

/** A Bedrock level.dat: version and length, then the root compound. */
function levelDat({ name = "Castle", drop = null } = {}) {
  const tags = [
    [8, "LevelName", text(name)],
    [4, "RandomSeed", long(42n)],
    [3, "GameType", int(1)],
    [10, "abilities", compound([[5, "flySpeed", float(0.05)]])],
    // A list of two strings.
    [
      9,
      "experiments",
      Buffer.concat([Buffer.from([8]), int(2), text("gametest"), text("data_driven_items")]),
    ],
  ].filter(([, tag]) => tag !== drop);
  const body = Buffer.concat([Buffer.from([10]), text(""), compound(tags)]);
  const header = Buffer.alloc(8);
  header.writeUInt32LE(10, 0);
  header.writeUInt32LE(body.length, 4);
  return Buffer.concat([header, body]);
}

/** `bytes` with the byte at `at` (from the end when negative) set to `value`. */
function withByte(bytes, at, value) {
  const changed = Buffer.from(bytes);
  changed[at < 0 ? changed.length + at : at] = value;
  return changed;
}

// ---------------------------------------------------------------- pictures

/** A PNG's signature and header: all the tool reads of a picture is its size. */
function png(width, height) {
  const bytes = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes);
  bytes.writeUInt32BE(13, 8);
  bytes.write("IHDR", 12, "latin1");
  bytes.writeUInt32BE(width, 16);
  bytes.writeUInt32BE(height, 20);
  return bytes;
}

/** A JPEG's start and frame header. */
function jpeg(width, height) {
  const frame = Buffer.from([0xff, 0xc0, 0, 11, 8, 0, 0, 0, 0, 1, 1, 0x11, 0]);
  frame.writeUInt16BE(height, 5);
  frame.writeUInt16BE(width, 7);
  return Buffer.concat([Buffer.from([0xff, 0xd8]), frame, Buffer.from([0xff, 0xd9])]);
}

// ---------------------------------------------------------------- the input and its package

const manifest = (uuid, type) =>
  JSON.stringify({
    format_version: 2,
    header: { name: "pack.name", uuid, version: [1, 0, 0] },
    ...(type ? { modules: [{ type, uuid: `${uuid}-m`, version: [1, 0, 0] }] } : {}),
  });

/** A world carrying a behaviour pack, and beside it a pack whose manifest has no modules. */
const INPUT = {
  "world/manifest.json": manifest("5b2f3c4d-0000-4a3b-8c4d-000000000001", "world_template"),
  "world/level.dat": levelDat(),
  "world/levelname.txt": "Castle",
  "world/world_icon.jpeg": jpeg(800, 450),
  "world/texts/en_US.lang": "pack.name=Castle\npack.description=A keep.\n",
  "world/behavior_packs/BP/manifest.json": manifest("5b2f3c4d-0000-4a3b-8c4d-000000000002", "data"),
  "world/behavior_packs/BP/pack_icon.png": png(256, 256),
  "world/behavior_packs/BP/texts/en_US.lang": "pack.name=Guards\npack.description=x\nitem.sword=Sword\n",
  "world/behavior_packs/BP/build/items/sword.json": '{"format_version":"1.21.0"}',
  "world/behavior_packs/BP/texts/languages.json": '["en_US"',
  "loose/manifest.json": JSON.stringify({
    header: { name: "Loose", uuid: "5b2f3c4d-0000-4a3b-8c4d-000000000003" },
  }),
  "loose/notes.txt": "the pack's own file",
};

/** Where each input file lies in a faithful package. */
const packaged = (name) =>
  name.replace(/^world\//, "Content/world_template/").replace(/^loose\//, "Content/resource_packs/loose/");

const PACKAGE = Object.fromEntries(Object.entries(INPUT).map(([name, bytes]) => [packaged(name), bytes]));

/**
 * The package with `change` applied: a file's new bytes, or null to leave it
 * out; `input` and `base` give another input and its faithful package.
 */
async function judge(change, { input = INPUT, base = PACKAGE } = {}) {
  const work = mkdtempSync(join(tmpdir(), "roundtrip-judge-"));
  try {
    writeFiles(join(work, "in"), input);
    const files = { ...base };
    for (const [name, bytes] of Object.entries(change)) {
      for (const path of Object.keys(files))
        if (path === name || path.startsWith(`${name}/`)) delete files[path];
      if (bytes !== null) files[name] = bytes;
    }
    writeFiles(join(work, "package"), files);
    const zip = join(work, "package.zip");
    zipFolder(join(work, "package"), zip);
    const report = join(work, "report.json");
    const { code, stdout } = await run("node", [
      tool,
      "--compare",
      join(work, "in"),
      zip,
      "--json",
      report,
    ]).then(
      ({ stdout }) => ({ code: 0, stdout }),
      (error) => ({ code: error.code, stdout: error.stdout }),
    );
    return { code, stdout, report: JSON.parse(readFileSync(report, "utf8")) };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

const BP = "Content/world_template/behavior_packs/BP";

test("a faithful package loses nothing", async () => {
  const { code, stdout, report } = await judge({});
  assert.equal(code, 0, stdout);
  assert.deepEqual([report.lost, report.lostMembers], [[], []]);
});

// [what the package did, its change, the input file named as lost, what the report says of it]
const CASES = [
  [
    "a language file's value changed",
    { [`${BP}/texts/en_US.lang`]: "pack.name=Guards\npack.description=x\nitem.sword=Blade\n" },
    "world/behavior_packs/BP/texts/en_US.lang",
    "item.sword (value changed)",
  ],
  [
    "level.dat lost a tag",
    { "Content/world_template/level.dat": levelDat({ drop: "GameType" }) },
    "world/level.dat",
    "/GameType",
  ],
  [
    "a tag's value in level.dat changed",
    { "Content/world_template/level.dat": withByte(levelDat(), -6, 0x5a) },
    "world/level.dat",
    "(value changed)",
  ],
  [
    "the pack lost its own build/ folder",
    { [`${BP}/build`]: null },
    "world/behavior_packs/BP/build/items/sword.json",
    "missing",
  ],
  [
    "the pack icon changed size",
    { [`${BP}/pack_icon.png`]: png(100, 50) },
    "world/behavior_packs/BP/pack_icon.png",
    "size",
  ],
  [
    "the world icon changed size",
    { "Content/world_template/world_icon.jpeg": jpeg(400, 225) },
    "world/world_icon.jpeg",
    "size",
  ],
  [
    "an input JSON that does not parse was rewritten",
    { [`${BP}/texts/languages.json`]: '["en_US"]' },
    "world/behavior_packs/BP/texts/languages.json",
    "JSON",
  ],
  [
    "levelname.txt holds what is not the world's name",
    { "Content/world_template/levelname.txt": "Placeholder" },
    "world/levelname.txt",
    "not the world's name",
  ],
  [
    "a pack without modules was left out",
    { "Content/resource_packs/loose": null },
    "loose/notes.txt",
    "not in the package",
  ],
];

for (const [what, change, file, says] of CASES) {
  test(`a package where ${what} is a loss naming ${file}`, async () => {
    const { code, stdout, report } = await judge(change);
    assert.equal(code, 1, stdout);
    assert.match(stdout, new RegExp(`LOST ${file.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`));
    const named = [
      ...report.lost.map(({ file, why }) => [file, why]),
      ...report.lostMembers.map(({ file, member }) => [file, member]),
    ].filter(([lost]) => lost === file);
    assert.ok(
      named.some(([, why]) => why.includes(says)),
      `${file} reported with "${says}": ${JSON.stringify(named)}`,
    );
  });
}

// What the program may change: the form's lines, the world's name, an icon at the art page's size.
const ALLOWED = [
  [
    "level.dat changed only its name",
    { "Content/world_template/level.dat": levelDat({ name: "Castle Keep" }) },
  ],
  [
    "the form set the pack's name and description",
    { [`${BP}/texts/en_US.lang`]: "pack.name=Keep Guards\npack.description=New\nitem.sword=Sword\n" },
  ],
  [
    "the world's name was set in its language file, level name and level.dat",
    {
      "Content/world_template/texts/en_US.lang": "pack.name=Castle Keep\npack.description=A keep.\n",
      "Content/world_template/levelname.txt": "Castle Keep",
      "Content/world_template/level.dat": levelDat({ name: "Castle Keep" }),
    },
  ],
  ["the pack icon came from the art page", { [`${BP}/pack_icon.png`]: png(64, 64) }],
];

for (const [what, change] of ALLOWED) {
  test(`a package where ${what} loses nothing`, async () => {
    const { code, stdout, report } = await judge(change);
    assert.equal(code, 0, stdout);
    assert.deepEqual([report.lost, report.lostMembers], [[], []]);
  });
}

// A manifest one comma short: its folder is still a pack, judged file by file.
const BROKEN = {
  "broken/manifest.json": '{"header": {"name": "Broken" "uuid": "5b2f3c4d-0000-4a3b-8c4d-000000000004"}}',
  "broken/textures/blocks/stone.png": png(16, 16),
};
const WITH_BROKEN = { input: { ...INPUT, ...BROKEN }, base: PACKAGE };

test("a pack whose manifest does not parse, left out of the package, is a loss naming the manifest and its files", async () => {
  const { code, stdout, report } = await judge({}, WITH_BROKEN);
  assert.equal(code, 1, stdout);
  assert.match(stdout, /manifest not read: broken\/manifest\.json does not parse/);
  assert.deepEqual(report.unreadableManifests, ["broken/manifest.json"]);
  for (const file of Object.keys(BROKEN)) {
    assert.match(
      stdout,
      new RegExp(`LOST ${file.replace(/[.]/g, "\\.")}: its pack broken .* not in the package`),
    );
  }
  assert.equal(report.lost.length, 2, JSON.stringify(report.lost));
});

test("a pack whose manifest does not parse, carried as it is, loses nothing", async () => {
  const carried = Object.fromEntries(
    Object.entries(BROKEN).map(([name, bytes]) => [
      name.replace(/^broken\//, "Content/resource_packs/broken/"),
      bytes,
    ]),
  );
  const { code, stdout, report } = await judge({}, { ...WITH_BROKEN, base: { ...PACKAGE, ...carried } });
  assert.equal(code, 0, stdout);
  assert.deepEqual([report.lost, report.lostMembers], [[], []]);
  assert.deepEqual(report.unreadableManifests, ["broken/manifest.json"]);
});

test("an input where no pack or world is recognised is not judged", async () => {
  const loose = { "textures/blocks/stone.png": png(16, 16), "notes.txt": "loose files" };
  const { code, stdout, report } = await judge({}, { input: loose, base: { "Content/notes.txt": "x" } });
  assert.equal(code, 5, stdout);
  assert.match(stdout, /nothing to judge: no pack or world recognised among the input's 2 files/);
  assert.doesNotMatch(stdout, /lost:/);
  assert.deepEqual(report, { input: report.input, recognised: false, files: 2 });
});
