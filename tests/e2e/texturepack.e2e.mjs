import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  TEXTURE_UUIDS,
  filesBelow,
  flatPng,
  lostMembers,
  unzipBytes,
  writeArtPictures,
  writeFiles,
  writeTexturePackZip,
  zipFolder,
} from "./fixtures.mjs";
import { artPageAnswers, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const ART_SLOTS = ["keyArt", "partnerArt"];

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

const unzipText = async (zip, entry) => (await run("unzip", ["-p", zip, entry])).stdout;

/**
 * The main road of a texture pack: the zip imported on `road` ("home": the home
 * page's import; "load": the texture page's Load in a new texture project), art
 * added, name and version typed, packaged; the zip holds one pack `folder`.
 */
async function textureRoad({ road, archive, inside, folder }) {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const icon = flatPng(256, 256, [230, 180, 60]);
  const source = join(home, archive);
  writeTexturePackZip(home, source, icon, inside);
  const pictures = writeArtPictures(home, [40, 60, 140]);
  const zip = join(home, "downloads", "Ember Glow.zip");
  const answers = [
    ...(road === "home" ? [{ dialog: "open", answer: source }] : []),
    ...artPageAnswers(pictures, ART_SLOTS, "packIcon"),
    ...(road === "load" ? [{ dialog: "open", answer: source }] : []),
    { dialog: "save", answer: zip },
  ];

  const session = await startSession({ home, dialogAnswers: answers });
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    if (road === "home") {
      await session.click("[data-testid=home-import]");
      await importThroughDialog(session);
      await session.waitForPath("/project/art/", "the art page after the import");
    } else {
      await session.startProject("texture");
    }

    // Art page: key and partner art, five screenshots, the pack icon.
    await session.fillArtPage(ART_SLOTS, "packIcon");
    assert.equal(
      await session.execute("return document.querySelectorAll('[data-testid=favourite-badge]').length;"),
      5,
    );

    // Texture page: the imported pack is loaded; its name and version are typed anew.
    await session.step("next");
    await session.waitForPath("/project/texture-pack/", "the texture page");
    await session.waitFor("[data-testid=page-texture-pack]");
    if (road === "load") {
      await session.click("[data-testid=texture-load]");
      await importThroughDialog(session);
      // An import from an editor page stays on it.
      await session.waitFor("[data-testid=page-texture-pack][data-loaded=true]", 20000);
      assert.match(await session.url(), /\/project\/texture-pack\/$/);
    }
    assert.equal(
      await session.execute(
        "return document.querySelector('[data-testid=page-texture-pack]').dataset.loaded;",
      ),
      "true",
    );
    assert.equal(
      await session.execute("return document.querySelector('[data-testid=texture-name]').value;"),
      "Old Glow",
    );
    assert.equal(
      await session.execute("return document.querySelector('[data-testid=texture-version]').value;"),
      "1.0.0",
    );
    // The pack's own icon came with the import.
    await session.waitFor("[data-testid=pack-icon-textureIcon] img", 15000);
    await session.type("[data-testid=texture-name]", "Ember Glow");
    await session.type("[data-testid=texture-version]", "2.3.1");
    await session.screenshot(join(screenshots, `texture-pack-${road}-imported.png`));

    await session.step("next");
    await session.waitForPath("/project/package/", "the package page");
    await session.click("[data-testid=package-start]");
    await session.waitFor("[data-testid=package-result]", 30000);
    assert.ok(existsSync(zip), "the zip is where the save dialog put it");
    await session.screenshot(join(screenshots, `texture-pack-${road}-packaged.png`));

    const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
    const packs = [
      ...new Set(
        entries
          .filter((entry) => entry.startsWith("Content/resource_packs/"))
          .map((entry) => entry.split("/")[2])
          .filter(Boolean),
      ),
    ];
    // One pack, named after the archive it came in: the textures and the new manifest together.
    assert.deepEqual(packs, [folder], `the resource pack folders of ${entries.join(", ")}`);
    const root = `Content/resource_packs/${folder}/`;
    for (const expected of [
      `${root}manifest.json`,
      `${root}pack_icon.png`,
      `${root}texts/en_US.lang`,
      `${root}texts/languages.json`,
      `${root}textures/blocks/stone.png`,
      `Marketing Art/${folder}_MarketingKeyArt.jpg`,
      `Marketing Art/${folder}_PartnerArt.jpg`,
      ...[0, 1, 2, 3, 4].map((i) => `Marketing Art/${folder}_MarketingScreenshot_${i}.jpg`),
      `Store Art/${folder}_Thumbnail_0.jpg`,
      `Store Art/${folder}_packicon_0.jpg`,
      ...[0, 1, 2, 3, 4].map((i) => `Store Art/${folder}_screenshot_${i}.jpg`),
    ]) {
      assert.ok(entries.includes(expected), `${expected} in ${entries.join(", ")}`);
    }
    // Nothing of the staging folder's own lies beside the three package folders.
    for (const entry of entries) assert.match(entry, /^(Content|Marketing Art|Store Art)\//);

    const manifest = JSON.parse(await unzipText(zip, `${root}manifest.json`));
    assert.deepEqual(manifest.header, {
      name: "pack.name",
      uuid: TEXTURE_UUIDS.header,
      version: [2, 3, 1],
      description: "pack.description",
      min_engine_version: [1, 20, 0],
    });
    assert.deepEqual(manifest.modules, [
      { version: [1, 0, 0], type: "resources", uuid: TEXTURE_UUIDS.module },
    ]);
    assert.equal(manifest.format_version, 2);
    assert.equal(
      await unzipText(zip, `${root}texts/en_US.lang`),
      // The pack's own file, its name line changed and its last line end kept.
      "pack.name=Ember Glow\npack.description=Brighter ores\n",
    );
    assert.deepEqual(JSON.parse(await unzipText(zip, `${root}texts/languages.json`)), ["en_US"]);
    const shippedIcon = (await run("unzip", ["-p", zip, `${root}pack_icon.png`], { encoding: "buffer" }))
      .stdout;
    assert.deepEqual(shippedIcon.subarray(0, 8), Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]));
    await run("unzip", ["-tq", zip]);
  } finally {
    await session.close();
  }
}

/** Picks the zip in the import dialog just opened and imports its one texture pack. */
async function importThroughDialog(session) {
  await session.waitFor("[data-testid=import-dialog]");
  await session.click("[data-testid=open-file-button]");
  await session.waitFor("[data-testid=import-item-texturePack]", 15000);
  assert.deepEqual(
    await session.execute(
      "return [...document.querySelectorAll('[data-testid^=import-item-]')].map((e) => e.dataset.testid);",
    ),
    ["import-item-texturePack"],
  );
  await session.click("[data-testid=import-button]");
  await waitUntil(
    async () => !(await session.execute("return !!document.querySelector('[data-testid=import-dialog]');")),
    { what: "the import dialog to close", timeoutMs: 20000 },
  );
}

/**
 * A texture pack as a creator's tool writes it: no `texts/`, its name in the
 * manifest header, resolution subpacks, settings and members the program
 * does not know.
 */
function writeTexturePackWithoutTexts(root, icon) {
  writeFiles(root, {
    "manifest.json": JSON.stringify(
      {
        format_version: 2,
        header: {
          name: "Glow Blocks",
          description: "Bright ores",
          uuid: TEXTURE_UUIDS.header,
          version: [1, 0, 0],
          min_engine_version: [1, 20, 0],
          tool_note: "kept",
        },
        modules: [
          { type: "resources", uuid: TEXTURE_UUIDS.module, version: [1, 0, 0], description: "blocks" },
        ],
        subpacks: [
          { folder_name: "x16", name: "16x", memory_tier: 0 },
          { folder_name: "x32", name: "32x", memory_tier: 1 },
        ],
        capabilities: ["pbr"],
        settings: [{ type: "label", text: "Pick a resolution" }],
        metadata: { authors: ["Ann"], generated_with: { blockbench: ["4.9.0"] } },
      },
      null,
      2,
    ),
    "pack_icon.png": icon,
    "textures/blocks/stone.png": flatPng(16, 16, [120, 120, 120]),
    "subpacks/x16/textures/blocks/stone.png": flatPng(16, 16, [90, 90, 90]),
    "subpacks/x32/textures/blocks/stone.png": flatPng(32, 32, [100, 100, 100]),
  });
}

/**
 * A texture pack without texts imported from the home page: the page shows
 * the manifest's name, the name typed survives a page change, and the zip
 * holds every input file as it was but the manifest, which keeps every member.
 */
async function textureWithoutTextsRoad() {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const input = join(home, "input");
  writeTexturePackWithoutTexts(input, flatPng(256, 256, [230, 180, 60]));
  const source = join(home, "Glow Blocks.zip");
  zipFolder(input, source);
  const pictures = writeArtPictures(home, [40, 60, 140]);
  const zip = join(home, "downloads", "Ember Glow.zip");
  const answers = [
    { dialog: "open", answer: source },
    ...artPageAnswers(pictures, ART_SLOTS, "packIcon"),
    { dialog: "save", answer: zip },
  ];
  const session = await startSession({ home, dialogAnswers: answers });
  try {
    await openTexturePage(session, { aPackage: false });
    const field = (id) => session.execute(`return document.querySelector('[data-testid=${id}]').value;`);
    assert.equal(await field("texture-name"), "Glow Blocks");
    assert.equal(await field("texture-description"), "Bright ores");
    await session.type("[data-testid=texture-name]", "Ember Glow");
    // The name typed outlives a visit to another page.
    await session.step("prev");
    await session.waitForPath("/project/art/", "the art page");
    await session.step("next");
    await session.waitForPath("/project/texture-pack/", "the texture page again");
    await session.waitFor("[data-testid=texture-name]");
    assert.equal(await field("texture-name"), "Ember Glow");
    await session.screenshot(join(screenshots, "texture-pack-without-texts.png"));

    await session.step("next");
    await session.waitForPath("/project/package/", "the package page");
    await session.click("[data-testid=package-start]");
    await session.waitFor("[data-testid=package-result]", 30000);
    assert.ok(existsSync(zip), "the zip is where the save dialog put it");
    await session.screenshot(join(screenshots, "texture-pack-without-texts-packaged.png"));

    const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
    const root = "Content/resource_packs/GlowBlocks/";
    // File by file: every input file is in the package, identical, but the rewritten manifest.
    for (const name of filesBelow(input)) {
      assert.ok(entries.includes(root + name), `${root + name} in ${entries.join(", ")}`);
      if (name === "manifest.json") continue;
      assert.deepEqual(
        await unzipBytes(zip, root + name),
        readFileSync(join(input, name)),
        `${name} identical`,
      );
    }
    const before = JSON.parse(readFileSync(join(input, "manifest.json"), "utf8"));
    const after = JSON.parse(await unzipText(zip, `${root}manifest.json`));
    assert.deepEqual(lostMembers(before, after), []);
    assert.deepEqual(after.subpacks, before.subpacks);
    assert.deepEqual(after.settings, before.settings);
    assert.deepEqual([after.header.name, after.header.description], ["pack.name", "pack.description"]);
    // What the writer must add for a pack without texts: its own two lines, nothing else.
    const added = entries.filter(
      (entry) =>
        entry.startsWith(root) &&
        !entry.endsWith("/") &&
        !filesBelow(input).includes(entry.slice(root.length)),
    );
    assert.deepEqual(added.sort(), [`${root}texts/en_US.lang`, `${root}texts/languages.json`]);
    assert.equal(
      await unzipText(zip, `${root}texts/en_US.lang`),
      "pack.name=Ember Glow\npack.description=Bright ores",
    );
    await run("unzip", ["-tq", zip]);
  } finally {
    await session.close();
  }
}

// A texture pack as the game's own creators ship one: its languages only in
// its subpacks but for one Chinese file at its root, its description in the
// manifest, over three lines.
const DESCRIPTION = "Original textures by Ann\nUI Code by Bob\n§lJoin us!";
const SUBPACK_TEXTS = {
  "subpacks/low/texts/en_US.lang": "## Low detail\nmenu.detail=Low detail\nui.title=Glow\n",
  "subpacks/low/texts/zh_CN.lang": "menu.detail=低\n",
  "subpacks/low/texts/languages.json": '["en_US", "zh_CN"]',
  "subpacks/high/texts/en_US.lang": "menu.detail=High detail\r\nui.title=Glow\r\n",
  "subpacks/high/texts/zh_CN.lang": "menu.detail=高\n",
  "subpacks/high/texts/languages.json": '[\n  "en_US",\n  "zh_CN"\n]',
};

function writeLanguagesTexturePack(root) {
  writeFiles(root, {
    "manifest.json": JSON.stringify(
      {
        format_version: 2,
        header: {
          name: "Glow Languages",
          description: DESCRIPTION,
          uuid: TEXTURE_UUIDS.header,
          version: [1, 0, 0],
          min_engine_version: [1, 20, 0],
        },
        modules: [{ type: "resources", uuid: TEXTURE_UUIDS.module, version: [1, 0, 0] }],
        subpacks: [
          { folder_name: "low", name: "Low", memory_tier: 0 },
          { folder_name: "high", name: "High", memory_tier: 1 },
        ],
      },
      null,
      2,
    ),
    "pack_icon.png": flatPng(256, 256, [230, 180, 60]),
    "textures/blocks/stone.png": flatPng(16, 16, [120, 120, 120]),
    "texts/zh_CN.lang": "## 中文\npack.name=发光方块\nitem.glow=发光\n",
    ...SUBPACK_TEXTS,
  });
}

/** What the game could not read of a language file: lines that are no key=value, keys given twice. */
function langFaults(text) {
  const keys = new Set();
  const faults = [];
  for (const raw of text.split("\n")) {
    const line = raw.replace(/\r$/, "").trim();
    if (line === "" || line.startsWith("##")) continue;
    const key = line.includes("=") ? line.slice(0, line.indexOf("=")).trim() : "";
    if (key === "") faults.push(`not key=value: ${line}`);
    else if (keys.has(key)) faults.push(`twice: ${key}`);
    keys.add(key);
  }
  return faults;
}

/** Imports the dialog's file from the home page (a package: with its art) and opens the texture page. */
async function openTexturePage(session, { aPackage }) {
  await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
  if (aPackage) {
    await session.importFromHome("texturePack");
  } else {
    await session.click("[data-testid=home-import]");
    await importThroughDialog(session);
    await session.waitForPath("/project/art/", "the art page after the import");
    await session.fillArtPage(ART_SLOTS, "packIcon");
  }
  await session.step("next");
  await session.waitForPath("/project/texture-pack/", "the texture page");
  await session.waitFor("[data-testid=texture-description]");
}

/**
 * A texture pack with languages only in its subpacks and in one Chinese root
 * file, and a description over three lines: the package's language files are
 * all the game reads (key=value lines, an English file, each language listed
 * once), the subpacks' files travel byte for byte, and the description comes
 * back over its three lines when the package is imported again.
 */
async function textureLanguagesRoad() {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const input = join(home, "input");
  writeLanguagesTexturePack(input);
  const source = join(home, "Glow Languages.zip");
  zipFolder(input, source);
  const pictures = writeArtPictures(home, [40, 60, 140]);
  const zip = join(home, "downloads", "Glow.zip");
  const second = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const packaged = join(second, "Glow.zip");
  const field = (session, id) =>
    session.execute(`return document.querySelector('[data-testid=${id}]').value;`);

  const session = await startSession({
    home,
    dialogAnswers: [
      { dialog: "open", answer: source },
      ...artPageAnswers(pictures, ART_SLOTS, "packIcon"),
      { dialog: "save", answer: zip },
    ],
  });
  try {
    await openTexturePage(session, { aPackage: false });
    assert.equal(await field(session, "texture-name"), "发光方块");
    assert.equal(await field(session, "texture-description"), DESCRIPTION);
    await session.screenshot(join(screenshots, "texture-pack-languages.png"));
    await session.step("next");
    await session.waitForPath("/project/package/", "the package page");
    await session.click("[data-testid=package-start]");
    await session.waitFor("[data-testid=package-result]", 30000);

    const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
    const folders = [
      ...new Set(
        entries
          .filter((e) => e.startsWith("Content/resource_packs/"))
          .map((e) => e.split("/")[2])
          .filter(Boolean),
      ),
    ];
    assert.equal(folders.length, 1, `one pack in ${entries.join(", ")}`);
    const root = `Content/resource_packs/${folders[0]}/`;
    for (const entry of entries.filter((e) => e.endsWith(".lang")))
      assert.deepEqual(langFaults(await unzipText(zip, entry)), [], `${entry} is read by the game`);
    for (const entry of entries.filter((e) => e.endsWith("languages.json"))) {
      const languages = JSON.parse(await unzipText(zip, entry));
      assert.deepEqual(languages, [...new Set(languages)], `${entry} lists each language once`);
    }
    // The root's languages: its own Chinese file, and the English one the game falls back to.
    assert.deepEqual(entries.filter((e) => e.startsWith(`${root}texts/`) && !e.endsWith("/")).sort(), [
      `${root}texts/en_US.lang`,
      `${root}texts/languages.json`,
      `${root}texts/zh_CN.lang`,
    ]);
    assert.deepEqual(JSON.parse(await unzipText(zip, `${root}texts/languages.json`)), ["zh_CN", "en_US"]);
    const escaped = "Original textures by Ann~LINEBREAK~UI Code by Bob~LINEBREAK~§lJoin us!";
    assert.equal(
      await unzipText(zip, `${root}texts/en_US.lang`),
      `pack.name=发光方块\npack.description=${escaped}`,
    );
    assert.equal(
      await unzipText(zip, `${root}texts/zh_CN.lang`),
      `pack.description=${escaped}\n## 中文\npack.name=发光方块\nitem.glow=发光\n`,
    );
    for (const [name, text] of Object.entries(SUBPACK_TEXTS))
      assert.deepEqual(await unzipBytes(zip, root + name), Buffer.from(text), `${name} byte for byte`);
    await run("unzip", ["-tq", zip]);
    copyFileSync(zip, packaged);
  } finally {
    await session.close();
  }

  // The package imported again: the description reads back over its lines.
  const again = await startSession({ home: second, dialogAnswers: [{ dialog: "open", answer: packaged }] });
  try {
    await openTexturePage(again, { aPackage: true });
    assert.equal(await field(again, "texture-description"), DESCRIPTION);
  } finally {
    await again.close();
  }
}

/**
 * A texture pack whose own folders are named "build" and "target", and which
 * carries a "node_modules", imported as a folder or a zip and packaged: every
 * file of "build" and "target" travels, "node_modules" stays out and the
 * import says so.
 */
async function textureBuildFoldersRoad(kind) {
  mkdirSync(screenshots, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const input = join(home, "Glow Blocks");
  writeTexturePackWithoutTexts(input, flatPng(256, 256, [230, 180, 60]));
  const own = {
    "textures/build/glow.png": flatPng(16, 16, [250, 200, 10]),
    "textures/target/mark.png": flatPng(16, 16, [10, 200, 250]),
    "textures/blocks/build/ore.png": flatPng(16, 16, [200, 10, 250]),
  };
  writeFiles(input, { ...own, "node_modules/tool/index.js": "module.exports = 1;\n" });
  const source = kind === "zip" ? join(home, "Glow Blocks.zip") : input;
  if (kind === "zip") zipFolder(input, source);
  const zip = join(home, "downloads", "Glow Blocks.zip");
  const answers = [
    { dialog: "open", answer: source },
    ...artPageAnswers(writeArtPictures(home, [40, 60, 140]), ART_SLOTS, "packIcon"),
    { dialog: "save", answer: zip },
  ];
  const session = await startSession({ home, dialogAnswers: answers });
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    await session.importFromHome("texturePack", { folder: kind === "folder" });
    await session.screenshot(join(screenshots, `texture-pack-build-folders-${kind}-imported.png`));
    await session.fillArtPage(ART_SLOTS, "packIcon");
    await session.step("next");
    await session.waitForPath("/project/texture-pack/", "the texture page");
    await session.step("next");
    await session.waitForPath("/project/package/", "the package page");
    await session.click("[data-testid=package-start]");
    await session.waitFor("[data-testid=package-result]", 30000);

    const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
    const manifest = entries.find((entry) => /^Content\/resource_packs\/[^/]+\/manifest\.json$/.test(entry));
    assert.ok(manifest, entries.join(", "));
    const root = manifest.slice(0, -"manifest.json".length);
    for (const [name, bytes] of Object.entries(own))
      assert.deepEqual(
        await unzipBytes(zip, root + name),
        Buffer.from(bytes),
        `${name} travels byte for byte`,
      );
    assert.deepEqual(
      entries.filter((entry) => entry.includes("node_modules")),
      [],
      "node_modules stays out of the package",
    );
    // The import named what it left out, in the log the creator can read.
    const logs = join(session.dataDir, "logs");
    const log = readdirSync(logs)
      .map((name) => readFileSync(join(logs, name), "utf8"))
      .join("");
    assert.match(log, /Left out of the packs, never read by the game: node_modules/);
    await run("unzip", ["-tq", zip]);
  } finally {
    await session.close();
  }
}

export const tests = [
  {
    name: "a texture pack's own build and target folders travel from a folder import to the package, its node_modules named and left out",
    run: () => textureBuildFoldersRoad("folder"),
  },
  {
    name: "a texture pack's own build and target folders travel from a zip import to the package, its node_modules named and left out",
    run: () => textureBuildFoldersRoad("zip"),
  },
  {
    name: "a texture pack with languages in its subpacks and a description over lines is packaged into language files the game reads",
    run: textureLanguagesRoad,
  },
  {
    name: "a texture pack without texts keeps the name typed for it and travels whole",
    run: textureWithoutTextsRoad,
  },
  {
    name: "a texture pack zipped at the archive's top, imported from the home page, is packaged as one pack",
    run: () => textureRoad({ road: "home", archive: "Glow Pack.zip", inside: "", folder: "GlowPack" }),
  },
  {
    name: "a Marketplace texture pack loaded on the texture page of a new project is packaged as one pack",
    run: () =>
      textureRoad({
        road: "load",
        archive: "Fairy.zip",
        inside: "Content/resource_packs/Fairy Glow",
        folder: "FairyGlow",
      }),
  },
];
