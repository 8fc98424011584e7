import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  filesBelow,
  flatPng,
  lostMembers,
  skinPng,
  unzipBytes,
  unzipText,
  writeArtPictures,
  writeSkinPictures,
  zipFolder,
} from "./fixtures.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);

// A skin pack another tool made: capes, animations, a geometry of its own, a
// pack-level geometry file, language lines beyond the skins' names, CRLF lines.
const FOREIGN_SKINS = [
  ["knight", "Sir Knight", { cape: "capes/red_cape.png" }],
  [
    "mage",
    "Blue Mage",
    { cape: "capes/blue_cape.png", animations: { "animation.move": "animation.mage.float" } },
  ],
  ["ranger", "Green Ranger", {}],
  ["smith", "Gold Smith", { enable_attachables: false }],
  ["guard", "Iron Guard", {}],
  ["dragon", "Ember Dragon", { geometry: "geometry.foopack.dragon" }],
];

function writeForeignSkinPack(pack) {
  const write = (name, bytes) => {
    mkdirSync(join(pack, name, ".."), { recursive: true });
    writeFileSync(join(pack, name), bytes);
  };
  write(
    "manifest.json",
    JSON.stringify({
      format_version: 1,
      header: {
        name: "skinpack.FooPack",
        uuid: "4f1c2d3e-5a6b-4c7d-8e9f-0a1b2c3d4e5f",
        version: [1, 0, 0],
        description: "Made elsewhere",
      },
      modules: [{ type: "skin_pack", uuid: "9e8d7c6b-5a4f-4e3d-2c1b-0a9f8e7d6c5b", version: [1, 0, 0] }],
      metadata: { authors: ["Ann"], tool: { name: "skinmaker" } },
    }),
  );
  write(
    "skins.json",
    JSON.stringify(
      {
        geometry: "geometry.json",
        skins: FOREIGN_SKINS.map(([id, , extra], i) => ({
          localization_name: id,
          geometry: "geometry.humanoid.custom",
          texture: `${id}.png`,
          // The Marketplace allows two free skins in a pack.
          type: i < 2 ? "free" : "paid",
          ...extra,
        })),
        serialize_name: "FooPack",
        localization_name: "FooPack",
        animations: "animations.json",
      },
      null,
      "\t",
    ),
  );
  write(
    "geometry.json",
    JSON.stringify({
      format_version: "1.12.0",
      "minecraft:geometry": [{ description: { identifier: "geometry.foopack.dragon" } }],
    }),
  );
  write("animations.json", JSON.stringify({ animations: { "animation.mage.float": { loop: true } } }));
  write("capes/red_cape.png", flatPng(64, 32, [200, 30, 30]));
  write("capes/blue_cape.png", flatPng(64, 32, [30, 30, 200]));
  FOREIGN_SKINS.forEach(([id], i) => write(`${id}.png`, skinPng([40 + i * 30, 90, 120])));
  const lines = [
    "## Foo Pack, by Ann",
    "skinpack.FooPack=Foo Adventure Skins",
    // A longer key below the pack's name line is not its name.
    "skinpack.FooPack.by=Ann",
    ...FOREIGN_SKINS.map(([id, name]) => `skin.FooPack.${id}=${name}`),
    "skin.FooPack.red_cape=Red Cape",
    "skin.FooPack.blue_cape=Blue Cape",
    "persona.note=",
    "",
  ];
  write("texts/en_US.lang", lines.join("\r\n"));
  write("texts/fr_FR.lang", "skinpack.FooPack=Aventures de Foo\nskin.FooPack.knight=Chevalier\n");
  write("texts/languages.json", JSON.stringify(["en_US", "fr_FR"]));
}

/** The lines of a language file that are not the pack's own name or its skins' names. */
const otherLines = (text) =>
  text
    .split("\n")
    .filter(
      (line) =>
        !/^(skinpack\.[^=]*|skin\.[^.=]*\.(knight|mage|ranger|smith|guard|dragon|Sir_Knight|Blue_Mage|Green_Ranger|Gold_Smith|Iron_Guard|Ember_Dragon))=/.test(
          line,
        ),
    );

export const tests = [
  {
    name: "a foreign skin pack in the Marketplace layout travels whole: every file identical or rewritten keeping every member",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const root = join(home, "input");
      const input = join(root, "Content/skin_pack");
      writeForeignSkinPack(input);
      const source = join(home, "Foo Pack.zip");
      zipFolder(root, source);
      const pictures = writeArtPictures(home, [60, 40, 140]);
      const zip = join(home, "downloads", "Foo.zip");
      const answers = [
        { dialog: "open", answer: source },
        { dialog: "open", answer: [pictures.keyArt] },
        { dialog: "open", answer: [pictures.partnerArt] },
        { dialog: "save", answer: zip },
      ];
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.importFromHome("skinPack");
        await session.fillArtSlots(["keyArt", "partnerArt"]);
        await session.step("next");
        await session.waitForPath("/project/skin-pack/", "the skin page");
        const rows = await waitUntil(
          async () => {
            const names = await session.execute(
              "return [...document.querySelectorAll('[data-testid=skin-row]')].map((row) => row.textContent);",
            );
            return names.length === FOREIGN_SKINS.length ? names : null;
          },
          { what: "six skin rows", timeoutMs: 20000 },
        );
        assert.deepEqual(
          rows,
          FOREIGN_SKINS.map(([, name]) => name),
        );
        // The pack's name is the one its texts give.
        assert.equal(
          await session.execute("return document.querySelector('input[name=skinPackName]').value;"),
          "Foo Adventure Skins",
        );
        await session.step("next");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 30000);
        assert.ok(existsSync(zip), "the zip is where the save dialog put it");
        mkdirSync(join(repoRoot, "build/e2e-screenshots"), { recursive: true });
        await session.screenshot(join(repoRoot, "build/e2e-screenshots/skin-pack-foreign-packaged.png"));

        const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
        const out = "Content/skin_pack/";
        const skinsIn = JSON.parse(readFileSync(join(input, "skins.json"), "utf8"));
        const skinsOut = JSON.parse(await unzipText(zip, `${out}skins.json`));
        const renamed = new Map(skinsIn.skins.map((entry, i) => [entry.texture, skinsOut.skins[i]?.texture]));
        for (const name of filesBelow(input)) {
          const there = entries.includes(out + name);
          if (name.endsWith(".json")) {
            const before = JSON.parse(readFileSync(join(input, name), "utf8"));
            const after = JSON.parse(await unzipText(zip, out + name));
            assert.deepEqual(lostMembers(before, after), [], `${name} keeps every member`);
          } else if (name.endsWith(".lang")) {
            const before = readFileSync(join(input, name), "utf8");
            const after = await unzipText(zip, out + name);
            assert.deepEqual(otherLines(after), otherLines(before), `${name}: every other line as it was`);
            // Lines are only added: the skins' names in a language that lacked them.
            assert.ok(after.split("\n").length >= before.split("\n").length, `${name}: no line lost`);
          } else if (renamed.has(name) && renamed.get(name) !== name) {
            // Renamed by the naming rule: the new texture is there and the old one is gone.
            assert.ok(!there, `${name} leaves no copy`);
            assert.ok(entries.includes(out + renamed.get(name)), `${renamed.get(name)} written`);
          } else {
            assert.ok(there, `${name} in the package`);
            assert.deepEqual(
              await unzipBytes(zip, out + name),
              readFileSync(join(input, name)),
              `${name} identical`,
            );
          }
        }
        assert.equal(skinsOut.geometry, "geometry.json");
        assert.equal(skinsOut.skins[5].geometry, "geometry.foopack.dragon");
        assert.equal(skinsOut.skins[5].texture, "dragon.png");
        assert.deepEqual(skinsOut.skins[1].animations, { "animation.move": "animation.mage.float" });
        const english = await unzipText(zip, `${out}texts/en_US.lang`);
        const key = skinsOut.localization_name;
        // The package is named by the pack's own name, as its texts give it.
        assert.equal(key, "FooAdventureSkins");
        assert.ok(english.includes(`skinpack.${key}=Foo Adventure Skins\r\n`), english);
        assert.ok(english.includes("skinpack.FooPack.by=Ann\r\n"), english);
        for (const [i, [, name]] of FOREIGN_SKINS.entries()) {
          assert.ok(
            english.includes(`skin.${key}.${skinsOut.skins[i].localization_name}=${name}\r\n`),
            english,
          );
        }
        assert.ok(
          (await unzipText(zip, `${out}texts/fr_FR.lang`)).includes(
            `.${skinsOut.skins[0].localization_name}=Chevalier\n`,
          ),
        );
        // Every texture the package holds is one its skins.json names.
        const named = new Set(skinsOut.skins.flatMap((entry) => [entry.texture, entry.cape].filter(Boolean)));
        for (const entry of entries.filter((e) => e.startsWith(out) && e.endsWith(".png"))) {
          assert.ok(named.has(entry.slice(out.length)), `${entry} is named by skins.json`);
        }
        await run("unzip", ["-tq", zip]);
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "a skin pack made in the real window is packaged into a Marketplace zip",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const keyArt = join(home, "Key Art.png");
      const partnerArt = join(home, "Partner Art.png");
      writeFileSync(keyArt, flatPng(1920, 1080));
      writeFileSync(partnerArt, flatPng(1920, 1080));
      const names = ["Red Knight", "Blue Mage", "Green Ranger", "Gold Smith", "Iron Guard", "Sky Pilot"];
      const skins = writeSkinPictures(home, names);
      const zip = join(home, "downloads", "Castle Crew.zip");
      const answers = [
        { dialog: "open", answer: [keyArt] },
        { dialog: "open", answer: [partnerArt] },
        { dialog: "open", answer: skins },
        { dialog: "save", answer: zip },
      ];

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.startProject("skin");
        for (const slot of ["keyArt", "partnerArt"]) {
          await session.press(`[data-testid=art-slot-${slot}-button]`);
          await session.waitFor(`[data-testid=art-slot-${slot}] img`, 15000);
        }

        await session.step("next");
        await session.waitForPath("/project/skin-pack/", "the skin page");
        await session.click("[data-testid=skin-import]");
        await waitUntil(
          async () =>
            (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) ===
            6,
          { what: "six skin rows", timeoutMs: 20000 },
        );
        await session.type("input[name=skinPackName]", "Castle Crew");

        await session.step("next");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 30000);
        assert.ok(existsSync(zip), "the zip is where the save dialog put it");
        mkdirSync(join(repoRoot, "build/e2e-screenshots"), { recursive: true });
        await session.screenshot(join(repoRoot, "build/e2e-screenshots/skin-pack-packaged.png"));

        const { stdout } = await run("unzip", ["-Z1", zip]);
        const entries = stdout.trim().split("\n");
        for (const expected of [
          "Content/skin_pack/manifest.json",
          "Content/skin_pack/skins.json",
          "Content/skin_pack/texts/en_US.lang",
          "Content/skin_pack/texts/languages.json",
          "Content/skin_pack/custom_Red_Knight.png",
          "Marketing Art/CastleCrew_MarketingKeyArt.jpg",
          "Marketing Art/CastleCrew_PartnerArt.jpg",
        ]) {
          assert.ok(entries.includes(expected), `${expected} in ${entries.join(", ")}`);
        }
        assert.ok(
          entries.some((entry) => entry.startsWith("Store Art/")),
          "store art",
        );
        const skinsJson = JSON.parse(
          (await run("unzip", ["-p", zip, "Content/skin_pack/skins.json"])).stdout,
        );
        assert.equal(skinsJson.skins.length, 6);
        assert.equal(skinsJson.serialize_name, "CastleCrew");
        // The archive passes unzip's own test of every entry.
        await run("unzip", ["-tq", zip]);
      } finally {
        await session.close();
      }
    },
  },
];
