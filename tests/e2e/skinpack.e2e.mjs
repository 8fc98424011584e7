import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { flatPng, writeSkinPictures } from "./fixtures.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);

export const tests = [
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

        await session.click("[data-testid=wizard-next]");
        await session.waitForPath("/project/skin-pack/", "the skin page");
        await session.click("[data-testid=skin-import]");
        await waitUntil(
          async () =>
            (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) ===
            6,
          { what: "six skin rows", timeoutMs: 20000 },
        );
        await session.type("input[name=skinPackName]", "Castle Crew");

        await session.click("[data-testid=wizard-next]");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 30000);
        assert.ok(existsSync(zip), "the zip is where the save dialog put it");
        mkdirSync(join(repoRoot, "build/e2e-screenshots"), { recursive: true });
        // A screenshot shows the last painted frame, which may lag the change just made.
        await new Promise((done) => setTimeout(done, 500));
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
