// Content shaped like what creators publish goes through import and packaging
// and arrives whole: every pack file, translation, dependency and attached
// pack, and nothing of the repository tooling that lay beside the packs.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { fakeBinary, flatJpeg, flatPng, writeArtPictures, zipFolder } from "./fixtures.mjs";
import { roadAnswers, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);
const screenshots = join(repoRoot, "build/e2e-screenshots");

/** Writes `files` (relative name → content) below `root`. */
function writeTree(root, files) {
  for (const [name, content] of Object.entries(files)) {
    const path = join(root, name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, content);
  }
}

const uuid = (n) => `${n.toString(16).padStart(8, "0")}-1e2f-4a3b-8c4d-5e6f7a8b9c0d`;

/** A manifest as creators write them: comments, a string format-3 version where asked. */
function manifest({ name, type, id, version = [1, 0, 0], dependencies, format = 2, extra = {} }) {
  const body = JSON.stringify(
    {
      format_version: format,
      header: { name, description: "pack.description", uuid: uuid(id), version, ...extra },
      modules: [
        {
          type,
          uuid: uuid(id + 1),
          version: [1, 0, 0],
          ...(type === "script" ? { entry: "scripts/main.js", language: "javascript" } : {}),
        },
      ],
      ...(dependencies ? { dependencies } : {}),
    },
    null,
    2,
  );
  return `// ${name}, written by hand\n/* the game reads comments */\n${body}\n`;
}

/** A language file: its name and description, then `count` translations. */
function langLines(name, description, count, prefix) {
  const lines = [`pack.name=${name}`, `pack.description=${description}`];
  for (let i = 0; i < count; i++) lines.push(`${prefix}.${i}.name=${prefix} ${i}`);
  return `${lines.join("\n")}\n`;
}

/** Tooling a repository keeps beside its packs; none of it belongs in a package. */
const TOOLING = {
  "package.json": '{ "name": "creator-tools", "private": true }\n',
  "tsconfig.json": '{ "compilerOptions": { "strict": true } }\n',
  "eslint.config.mjs": "export default [];\n",
  "scripts/main.ts": "import { world } from '@minecraft/server';\n",
  LICENSE: "MIT\n",
  "README.md": "# Pack\n",
  "crowdin.yml": "files: []\n",
  "tools/build.py": "print('build')\n",
  ".gitignore": "node_modules\n",
};
const TOOLING_NAMES = [
  "package.json",
  "tsconfig.json",
  "eslint.config.mjs",
  "main.ts",
  "LICENSE",
  "README.md",
  "crowdin.yml",
  "build.py",
  ".gitignore",
];

const zipEntries = async (zip) => (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
const unzipBytes = async (zip, entry) =>
  (await run("unzip", ["-p", zip, entry], { encoding: "buffer", maxBuffer: 1 << 26 })).stdout;
const readJson = (text) =>
  JSON.parse(
    String(text)
      .replace(/\/\/.*$/gm, "")
      .replace(/\/\*[\s\S]*?\*\//g, ""),
  );
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

/** Files the writers write anew; each is compared for what it must keep. */
const REWRITTEN =
  /(^|\/)(manifest\.json|pack_icon\.png|texts\/[^/]+\.lang|texts\/languages\.json|world_icon\.jpeg|levelname\.txt|world_(behavior|resource)_packs\.json)$/;

/**
 * Checks a package against the input file by file: every pack file below
 * `packs` (input folder → package folder) is there byte for byte, or kept in
 * what matters for a rewritten one; nothing foreign lies in `Content/`.
 */
async function checkAgainstInput(zip, input, packs) {
  const entries = await zipEntries(zip);
  const files = entries.filter((entry) => !entry.endsWith("/"));
  for (const [from, to] of Object.entries(packs)) {
    for (const [name, content] of Object.entries(input)) {
      if (!name.startsWith(from)) continue;
      const entry = to + name.slice(from.length);
      assert.ok(files.includes(entry), `${entry} in the package`);
      const packed = await unzipBytes(zip, entry);
      const original = Buffer.from(content);
      if (!REWRITTEN.test(entry)) {
        assert.ok(original.equals(packed), `${entry} byte for byte`);
      } else if (entry.endsWith(".lang")) {
        const lines = new Set(String(packed).split("\n"));
        for (const line of String(original)
          .split("\n")
          .filter((l) => l.includes("=") && !l.startsWith("pack."))) {
          assert.ok(lines.has(line), `${entry} keeps ${line}`);
        }
      } else if (entry.endsWith("manifest.json")) {
        const before = readJson(original);
        // A pack the writers leave alone keeps its manifest as the creator wrote it, comments and all.
        const after = readJson(packed);
        assert.equal(after.header.uuid, before.header.uuid, `${entry} uuid`);
        assert.deepEqual(
          after.modules.map((m) => m.type),
          before.modules.map((m) => m.type),
          `${entry} modules`,
        );
        for (const dependency of before.dependencies ?? []) {
          assert.ok(
            after.dependencies.some((kept) =>
              dependency.module_name
                ? kept.module_name === dependency.module_name
                : kept.uuid === dependency.uuid,
            ),
            `${entry} keeps the dependency ${JSON.stringify(dependency)}: ${JSON.stringify(after.dependencies)}`,
          );
        }
        if (Number(after.format_version) >= 2)
          assert.ok(Array.isArray(after.header.min_engine_version), `${entry} engine version`);
      } else if (entry.endsWith("pack_icon.png")) {
        assert.deepEqual(pngSize(packed), pngSize(original), `${entry} is the pack's own icon`);
      }
    }
  }
  const content = files.filter((entry) => entry.startsWith("Content/"));
  for (const entry of content) {
    const inPack = Object.values(packs).some((folder) => entry.startsWith(folder));
    assert.ok(
      inPack || /^Content\/world_template\/[^/]+$|^Content\/world_template\/(db|texts)\//.test(entry),
      `${entry} belongs to a pack`,
    );
    if (
      !Object.values(packs).some((folder) => folder !== "Content/world_template/" && entry.startsWith(folder))
    ) {
      assert.ok(!TOOLING_NAMES.some((name) => entry.endsWith(`/${name}`)), `${entry} is no tooling file`);
    }
  }
  for (const entry of files) assert.match(entry, /^(Content|Marketing Art|Store Art)\//);
  await run("unzip", ["-tq", zip]);
  return files;
}

/** The art page filled, the pack page checked by `onPage`, then packaged into the saved zip. */
async function packageFromArt(session, { slots, page, onPage, shots }) {
  await session.fillArtPage(slots);
  await session.step("next");
  await session.waitForPath(page, "the pack page");
  await onPage?.();
  await session.screenshot(join(screenshots, `${shots}-imported.png`));
  await session.step("next");
  await session.waitForPath("/project/package/", "the package page");
  await session.click("[data-testid=package-start]");
  await session.waitFor("[data-testid=package-result]", 90000);
  await session.screenshot(join(screenshots, `${shots}-packaged.png`));
}

/** Runs `body` in the real window, then `check` on what it left, before the session's home is removed. */
async function withSession(answers, shots, home, body, check) {
  mkdirSync(screenshots, { recursive: true });
  const session = await startSession({ home, dialogAnswers: answers });
  try {
    await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
    await body(session);
    await check();
  } catch (error) {
    await session.screenshot(join(screenshots, `${shots}-failure.png`)).catch(() => undefined);
    throw error;
  } finally {
    await session.close();
  }
}

// A world as the game exports it, attaching two behaviour and two resource packs.
function battleBlox() {
  const pack = (kind, name, id, type) => ({
    [`${kind}/${name}/manifest.json`]: manifest({
      name: "pack.name",
      type,
      id,
      extra: { min_engine_version: [1, 21, 0] },
    }),
    [`${kind}/${name}/pack_icon.png`]: flatPng(256, 256, [id * 7, 90, 60]),
    [`${kind}/${name}/texts/en_US.lang`]: langLines(`${name} Pack`, `The ${name} pack.`, 40, name),
    [`${kind}/${name}/texts/de_DE.lang`]: langLines(`${name} Paket`, `Das ${name} Paket.`, 40, name),
    [`${kind}/${name}/texts/languages.json`]: JSON.stringify(["en_US", "de_DE"]),
    [`${kind}/${name}/${type === "data" ? "entities" : "textures"}/${name}.json`]: JSON.stringify({
      id: name,
    }),
  });
  return {
    "levelname.txt": "Battle Blox",
    "level.dat": fakeBinary(11, 900),
    "db/CURRENT": "MANIFEST-000002\n",
    "db/000003.log": fakeBinary(12, 2048),
    "world_icon.jpeg": flatJpeg(800, 450, [90, 40, 140]),
    "world_behavior_packs.json": JSON.stringify([
      { pack_id: uuid(10), version: [1, 0, 0] },
      { pack_id: uuid(20), version: [1, 0, 0] },
    ]),
    "world_resource_packs.json": JSON.stringify([
      { pack_id: uuid(30), version: [1, 0, 0] },
      { pack_id: uuid(40), version: [1, 0, 0] },
    ]),
    ...pack("behavior_packs", "Arena", 10, "data"),
    ...pack("behavior_packs", "Blocks", 20, "data"),
    ...pack("resource_packs", "ArenaArt", 30, "resources"),
    ...pack("resource_packs", "BlockArt", 40, "resources"),
    ...TOOLING,
  };
}

async function worldRoad() {
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const source = join(home, "BattleBlox");
  const input = battleBlox();
  writeTree(source, input);
  // What the game's database set aside or locks: never the creator's world.
  const leftovers = { "db/LOCK": "", "db/lost/000001.ldb": fakeBinary(13, 4096) };
  writeTree(source, leftovers);
  const pictures = writeArtPictures(home, [90, 40, 140]);
  const zip = join(home, "downloads", "Battle Blox.zip");
  const answers = roadAnswers(source, pictures, [zip]);
  await withSession(
    answers,
    "creator-world",
    home,
    async (session) => {
      const items = await session.importFromHome("worldPack", { folder: true });
      assert.ok(items.includes("import-item-worldPack"), items.join(", "));
      await packageFromArt(session, {
        slots: ["keyArt", "partnerArt"],
        page: "/project/world/",
        shots: "creator-world",
        onPage: async () => {
          await session.waitForWorldCard("WORLD");
          assert.equal(
            await session.execute("return document.querySelector('[data-testid=world-card-name]').value;"),
            "Battle Blox",
          );
        },
      });
    },
    async () => {
      const template = "Content/world_template/";
      const packs = Object.fromEntries(
        [
          "behavior_packs/Arena/",
          "behavior_packs/Blocks/",
          "resource_packs/ArenaArt/",
          "resource_packs/BlockArt/",
        ].map((folder) => [folder, template + folder]),
      );
      const files = await checkAgainstInput(zip, input, packs);
      // The world's own files, the level name the creator gave and every attached pack.
      for (const name of ["level.dat", "db/CURRENT", "db/000003.log"]) {
        assert.ok(
          Buffer.from(input[name]).equals(await unzipBytes(zip, template + name)),
          `${name} byte for byte`,
        );
      }
      assert.equal(String(await unzipBytes(zip, `${template}levelname.txt`)), "Battle Blox");
      for (const list of ["world_behavior_packs.json", "world_resource_packs.json"]) {
        const ids = JSON.parse(String(await unzipBytes(zip, template + list))).map((entry) => entry.pack_id);
        assert.deepEqual(
          ids,
          JSON.parse(input[list]).map((entry) => entry.pack_id),
          `${list} attaches every pack`,
        );
      }
      // Each pack keeps its own two languages, no more.
      for (const folder of Object.values(packs)) {
        const languages = files.filter(
          (entry) => entry.startsWith(`${folder}texts/`) && entry.endsWith(".lang"),
        );
        assert.deepEqual(languages.sort(), [`${folder}texts/de_DE.lang`, `${folder}texts/en_US.lang`]);
      }
      for (const name of Object.keys(TOOLING))
        assert.ok(!files.includes(template + name), `${name} left out`);
      for (const name of Object.keys(leftovers))
        assert.ok(!files.includes(template + name), `${name} left out`);
      assert.ok(!files.some((entry) => entry.startsWith(`${template}db/lost`)), "no db/lost folder");
    },
  );
}

// A resource pack with thousands of translations, its own icon and a smaller UI picture whose name ends alike.
async function texturePackRoad() {
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const source = join(home, "Glow Blocks.zip");
  const input = {
    "manifest.json": manifest({ name: "pack.name", type: "resources", id: 50, format: 1 }),
    "pack_icon.png": flatPng(256, 256, [230, 180, 60]),
    "textures/ui/missing_pack_icon.png": flatPng(64, 64, [20, 20, 20]),
    "textures/blocks/glow.png": flatPng(16, 16, [250, 240, 120]),
    "texts/en_US.lang": langLines("Glow Blocks", "Blocks that glow.", 3000, "tile.glow"),
    "texts/languages.json": JSON.stringify(["en_US"]),
  };
  writeTree(join(home, "glow"), input);
  zipFolder(join(home, "glow"), source);
  const pictures = writeArtPictures(home, [230, 180, 60]);
  const zip = join(home, "downloads", "Glow Blocks Package.zip");
  const answers = roadAnswers(source, pictures, [zip], ["keyArt", "partnerArt"], "packIcon");
  await withSession(
    answers,
    "creator-texture",
    home,
    async (session) => {
      await session.importFromHome("texturePack");
      await session.fillArtPage(["keyArt", "partnerArt"], "packIcon");
      await session.step("next");
      await session.waitForPath("/project/texture-pack/", "the texture page");
      const icon = await waitUntil(
        () =>
          session.execute(`const image = document.querySelector("[data-testid=pack-icon-textureIcon] img");
          return image && image.complete && image.naturalWidth > 0 ? [image.naturalWidth, image.naturalHeight] : null;`),
        { what: "the imported texture icon", timeoutMs: 15000 },
      );
      assert.deepEqual(icon, [256, 256], "the pack's own icon, not the UI picture");
      assert.equal(
        await session.execute("return document.querySelector('[data-testid=texture-name]').value;"),
        "Glow Blocks",
      );
      await session.step("next");
      await session.waitForPath("/project/package/", "the package page");
      await session.click("[data-testid=package-start]");
      await session.waitFor("[data-testid=package-result]", 90000);
      await session.screenshot(join(screenshots, "creator-texture-packaged.png"));
    },
    async () => {
      const entries = await zipEntries(zip);
      const folders = [
        ...new Set(
          entries.filter((e) => e.startsWith("Content/resource_packs/")).map((e) => e.split("/")[2]),
        ),
      ].filter(Boolean);
      assert.equal(folders.length, 1, folders.join(", "));
      const packFolder = `Content/resource_packs/${folders[0]}/`;
      await checkAgainstInput(zip, input, { "": packFolder });
      const lang = String(await unzipBytes(zip, `${packFolder}texts/en_US.lang`));
      assert.equal(lang.split("\n").filter((line) => line.startsWith("tile.glow.")).length, 3000);
    },
  );
}

// A scripted add-on: script modules, a module_name dependency, tooling beside the packs.
function scriptedAddon() {
  const bp = manifest({
    name: "Sky Forge Behaviour",
    type: "script",
    id: 60,
    format: 2,
    extra: { min_engine_version: [1, 21, 0] },
    dependencies: [
      { module_name: "@minecraft/server", version: "1.11.0" },
      { module_name: "@minecraft/server-ui", version: "1.2.0" },
      { uuid: uuid(70), version: [1, 0, 0] },
    ],
  });
  const rp = manifest({
    name: "Sky Forge Resources",
    type: "resources",
    id: 70,
    extra: { min_engine_version: [1, 21, 0] },
    dependencies: [{ uuid: uuid(60), version: [1, 0, 0] }],
  });
  return {
    "SkyForgeBP/manifest.json": bp,
    "SkyForgeBP/pack_icon.png": flatPng(256, 256, [160, 60, 30]),
    "SkyForgeBP/scripts/main.js":
      "import { world } from '@minecraft/server';\nworld.afterEvents.worldLoad.subscribe(() => {});\n",
    "SkyForgeBP/texts/en_US.lang": langLines("Sky Forge Behaviour", "Forges in the sky.", 20, "forge"),
    "SkyForgeBP/items/hammer.json": JSON.stringify({ format_version: "1.21.0", "minecraft:item": {} }),
    "SkyForgeRP/manifest.json": rp,
    "SkyForgeRP/pack_icon.png": flatPng(256, 256, [30, 60, 160]),
    "SkyForgeRP/textures/ui/missing_pack_icon.png": flatPng(64, 64, [10, 10, 10]),
    "SkyForgeRP/textures/items/hammer.png": flatPng(16, 16, [200, 200, 210]),
    "SkyForgeRP/texts/en_US.lang": langLines("Sky Forge Resources", "Anvils and hammers.", 200, "item.forge"),
  };
}

const ADDON_PACKS = {
  "SkyForgeBP/": "Content/behavior_packs/SkyForgeBP/",
  "SkyForgeRP/": "Content/resource_packs/SkyForgeRP/",
};

async function addonRoad(form) {
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const input = scriptedAddon();
  let source;
  if (form === "folder") {
    source = join(home, "SkyForge");
    writeTree(source, { ...input, ...TOOLING });
  } else {
    // Each pack zipped on its own, both inside the add-on.
    for (const pack of ["SkyForgeBP", "SkyForgeRP"]) {
      const packFiles = Object.fromEntries(
        Object.entries(input)
          .filter(([name]) => name.startsWith(`${pack}/`))
          .map(([name, data]) => [name.slice(pack.length + 1), data]),
      );
      writeTree(join(home, "packs", pack), packFiles);
      mkdirSync(join(home, "addon"), { recursive: true });
      zipFolder(join(home, "packs", pack), join(home, "addon", `${pack}.mcpack`));
    }
    source = join(home, "SkyForge.mcaddon");
    zipFolder(join(home, "addon"), source);
  }
  const pictures = writeArtPictures(home, [160, 60, 30]);
  const zip = join(home, "downloads", "Sky Forge.zip");
  const slots = ["keyArt", "partnerArt", "packIcon"];
  const answers = roadAnswers(source, pictures, [zip], slots);
  await withSession(
    answers,
    `creator-addon-${form}`,
    home,
    async (session) => {
      const items = await session.importFromHome("behaviorPack", { folder: form === "folder" });
      assert.ok(items.includes("import-item-resourcePack"), items.join(", "));
      assert.ok(!items.includes("import-item-texturePack"), items.join(", "));
      await packageFromArt(session, {
        slots,
        page: "/project/addon/",
        shots: `creator-addon-${form}`,
        onPage: async () => {
          await waitUntil(
            async () =>
              (await session.execute(
                "return document.querySelector('[data-testid=bp-card-ADDON]')?.dataset.loaded;",
              )) === "true",
            { what: "the behaviour pack card loaded", timeoutMs: 15000 },
          );
          assert.equal(
            await session.execute("return document.querySelector('[data-testid=bp-card-name]').value;"),
            "Sky Forge Behaviour",
          );
        },
      });
    },
    async () => {
      const files = await checkAgainstInput(zip, input, ADDON_PACKS);
      const bp = JSON.parse(String(await unzipBytes(zip, "Content/behavior_packs/SkyForgeBP/manifest.json")));
      assert.deepEqual(
        bp.modules.map((module) => module.type),
        ["script"],
      );
      assert.deepEqual(
        bp.dependencies
          .filter((entry) => entry.module_name)
          .map((entry) => [entry.module_name, entry.version]),
        [
          ["@minecraft/server", "1.11.0"],
          ["@minecraft/server-ui", "1.2.0"],
        ],
      );
      const rpIcon = await unzipBytes(zip, "Content/resource_packs/SkyForgeRP/pack_icon.png");
      assert.deepEqual(pngSize(rpIcon), [256, 256]);
      assert.ok(!files.some((entry) => entry.endsWith(".mcpack")), "nested packs are unpacked");
      assert.deepEqual(
        [
          ...new Set(
            files.filter((e) => e.startsWith("Content/")).map((e) => e.split("/").slice(0, 3).join("/")),
          ),
        ].sort(),
        ["Content/behavior_packs/SkyForgeBP", "Content/resource_packs/SkyForgeRP"],
      );
    },
  );
}

// An add-on repository: the two packs under packs/, sources and build files beside them.
function repositoryAddon() {
  const files = scriptedAddon();
  return Object.fromEntries(
    Object.entries(files).map(([name, data]) => [
      name.replace(/^SkyForgeBP\//, "packs/Behaviour/").replace(/^SkyForgeRP\//, "packs/Resource/"),
      data,
    ]),
  );
}

const REPOSITORY_PACKS = {
  "packs/Behaviour/": "Content/behavior_packs/Behaviour/",
  "packs/Resource/": "Content/resource_packs/Resource/",
};

async function repositoryRoad(form) {
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const input = repositoryAddon();
  const tree = join(home, "sky-forge-main");
  writeTree(tree, { ...input, ...TOOLING });
  let source = tree;
  if (form === "zip") {
    source = join(home, "sky-forge-main.zip");
    zipFolder(tree, source);
  }
  const pictures = writeArtPictures(home, [60, 160, 30]);
  const zip = join(home, "downloads", "Sky Forge Repository.zip");
  const slots = ["keyArt", "partnerArt", "packIcon"];
  await withSession(
    roadAnswers(source, pictures, [zip], slots),
    `creator-repository-${form}`,
    home,
    async (session) => {
      const items = await session.importFromHome("behaviorPack", { folder: form === "folder" });
      assert.ok(items.includes("import-item-resourcePack"), items.join(", "));
      await packageFromArt(session, { slots, page: "/project/addon/", shots: `creator-repository-${form}` });
    },
    async () => {
      const files = await checkAgainstInput(zip, input, REPOSITORY_PACKS);
      assert.deepEqual(
        [
          ...new Set(
            files.filter((e) => e.startsWith("Content/")).map((e) => e.split("/").slice(0, 3).join("/")),
          ),
        ].sort(),
        ["Content/behavior_packs/Behaviour", "Content/resource_packs/Resource"],
      );
    },
  );
}

// A skin pack as the game reads it: manifest with a skin module and skins.json at its top.
function gameSkinPack() {
  const skins = ["ember", "frost", "moss", "dune", "tide", "ash"];
  return {
    "manifest.json": JSON.stringify(
      {
        format_version: 1,
        header: { name: "pack.name", uuid: uuid(90), version: [1, 0, 0] },
        modules: [{ type: "skin_pack", uuid: uuid(91), version: [1, 0, 0] }],
      },
      null,
      2,
    ),
    "skins.json": JSON.stringify(
      {
        skins: skins.map((name, i) => ({
          localization_name: name,
          geometry: "geometry.humanoid.custom",
          texture: `${name}.png`,
          // At most two free skins in a Marketplace pack.
          type: i < 2 ? "free" : "paid",
        })),
        serialize_name: "Elements",
        localization_name: "Elements",
      },
      null,
      2,
    ),
    "texts/en_US.lang": [
      "skinpack.Elements=Elements",
      ...skins.map((name) => `skin.Elements.${name}=${name[0].toUpperCase()}${name.slice(1)}`),
      "",
    ].join("\n"),
    "texts/languages.json": JSON.stringify(["en_US"]),
    ...Object.fromEntries(
      skins.map((name, i) => [`${name}.png`, flatPng(64, 64, [40 * i, 90, 200 - 30 * i])]),
    ),
  };
}

async function gameSkinPackRoad(form) {
  const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
  const input = gameSkinPack();
  const folder = join(home, "Elements");
  writeTree(folder, input);
  let source = folder;
  if (form === "mcpack") {
    source = join(home, "Elements.mcpack");
    zipFolder(folder, source);
  }
  const pictures = writeArtPictures(home, [200, 90, 40]);
  const zip = join(home, "downloads", "Elements.zip");
  const slots = ["keyArt", "partnerArt"];
  await withSession(
    [
      { dialog: "open", answer: source },
      ...slots.map((slot) => ({ dialog: "open", answer: [pictures[slot]] })),
      { dialog: "save", answer: zip },
    ],
    `creator-skins-${form}`,
    home,
    async (session) => {
      const items = await session.importFromHome("skinPack", { folder: form === "folder" });
      assert.ok(items.includes("import-item-skinPack"), items.join(", "));
      await session.fillArtSlots(slots);
      await session.step("next");
      await session.waitForPath("/project/skin-pack/", "the skin pack page");
      await waitUntil(
        async () =>
          (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) === 6,
        { what: "the pack's six skins listed", timeoutMs: 20000 },
      );
      // The name as the creator would type it where the page shows none.
      if ((await session.execute("return document.querySelector('input[name=skinPackName]').value;")) === "")
        await session.type("input[name=skinPackName]", "Elements");
      await session.screenshot(join(screenshots, `creator-skins-${form}-imported.png`));
      await session.step("next");
      await session.waitForPath("/project/package/", "the package page");
      await session.click("[data-testid=package-start]");
      await session.waitFor("[data-testid=package-result]", 90000);
    },
    async () => {
      const files = (await zipEntries(zip)).filter((entry) => !entry.endsWith("/"));
      const skinPack = files.filter((entry) => entry.startsWith("Content/skin_pack/"));
      // The writer names each skin's texture and name key by its rule: the skin's entry, found by
      // its name or else by its place, says which; every other member and the texts travel.
      const skinsOut = readJson(await unzipBytes(zip, "Content/skin_pack/skins.json"));
      const skinsIn = JSON.parse(input["skins.json"]);
      const lang = String(await unzipBytes(zip, "Content/skin_pack/texts/en_US.lang")).split(/\r?\n/);
      const renamed = new Map();
      skinsIn.skins.forEach((skin, index) => {
        const packed =
          skinsOut.skins.find((entry) => entry.localization_name === skin.localization_name) ??
          skinsOut.skins[index];
        assert.ok(packed, `skins.json keeps ${skin.localization_name}`);
        for (const [key, value] of Object.entries(skin))
          if (key !== "texture" && key !== "localization_name")
            assert.deepEqual(packed[key], value, `${skin.localization_name}.${key}`);
        const text = input["texts/en_US.lang"]
          .split("\n")
          .find((line) => line.startsWith(`skin.Elements.${skin.localization_name}=`))
          .split("=")[1];
        assert.ok(
          lang.includes(`skin.${skinsOut.localization_name}.${packed.localization_name}=${text}`),
          `en_US.lang names ${skin.localization_name} ${text}`,
        );
        renamed.set(skin.texture, packed.texture);
      });
      for (const name of Object.keys(input)) {
        const entry = `Content/skin_pack/${renamed.get(name) ?? name}`;
        assert.ok(skinPack.includes(entry), `${entry} in ${skinPack.join(", ")}`);
        if (name.endsWith(".png")) {
          // The skin rule clears the pixels the game does not use: the texture is written
          // again, at the size it had.
          const packed = await unzipBytes(zip, entry);
          const size = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
          assert.deepEqual(size(packed), size(Buffer.from(input[name])), `${entry} is ${name}, masked`);
        }
      }
      // Nothing left behind under an old name.
      const textures = skinPack.filter((entry) => entry.endsWith(".png"));
      assert.equal(textures.length, renamed.size, textures.join(", "));
      assert.ok(lang.includes("skinpack.Elements=Elements"), lang.join("\n"));
      const manifestOut = readJson(await unzipBytes(zip, "Content/skin_pack/manifest.json"));
      assert.deepEqual(
        manifestOut.modules.map((module) => module.type),
        ["skin_pack"],
      );
      assert.ok(
        files.every((entry) => /^(Content\/skin_pack|Marketing Art|Store Art)\//.test(entry)),
        files.join(", "),
      );
    },
  );
}

export const tests = [
  {
    name: "a world folder attaching two behaviour and two resource packs is packaged whole, without its tooling",
    run: worldRoad,
  },
  {
    name: "a resource pack with thousands of translations keeps them all and its own icon",
    run: texturePackRoad,
  },
  {
    name: "a scripted add-on folder with tooling beside the packs is packaged whole and clean",
    run: () => addonRoad("folder"),
  },
  {
    name: "a scripted add-on as an .mcaddon of two nested .mcpack files is packaged whole",
    run: () => addonRoad("mcaddon"),
  },
  ...["folder", "zip"].map((form) => ({
    name: `an add-on repository ${form} with its packs under packs/ stages each pack in its kind folder and packages it whole`,
    run: () => repositoryRoad(form),
  })),
  ...["folder", "mcpack"].map((form) => ({
    name: `a skin pack in the game's own form as a ${form} is recognised by its manifest and packaged whole`,
    run: () => gameSkinPackRoad(form),
  })),
];
