import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { encodePng } from "../../scripts/png.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");

/** A 256 × 256 tile in four colours, the size a texture icon must have. */
function iconPng(size = 256) {
  const rgba = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const i = (y * size + x) * 4;
      const right = x >= size / 2;
      const bottom = y >= size / 2;
      rgba.set([right ? 230 : 40, bottom ? 180 : 90, right === bottom ? 60 : 220, 255], i);
    }
  }
  return encodePng(size, size, rgba);
}

/** The one project.json of the data folder, once it holds what `ready` looks for. */
function savedProject(dataDir, ready) {
  const projects = join(dataDir, "Projects");
  for (const folder of existsSync(projects) ? readdirSync(projects) : []) {
    const file = join(projects, folder, "project.json");
    if (!existsSync(file)) continue;
    const project = JSON.parse(readFileSync(file, "utf8"));
    if (ready(project)) return project;
  }
  return null;
}

const isDisabled = (selector) => `return document.querySelector("${selector}")?.disabled ?? null;`;

export const tests = [
  {
    name: "the texture page of a new texture project takes an icon that the File menu's Save writes",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const icon = join(home, "Icon.png");
      writeFileSync(icon, iconPng());
      const answers = [{ dialog: "open", answer: [icon] }];

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.startProject("texture");

        // Home, art, texture pack, package.
        await session.step("next");
        await session.waitForPath("/project/texture-pack/", "the texture page");
        // A texture pack made here holds no imported content: its fields wait for a loaded pack.
        assert.match(await session.text("[data-testid=texture-load]"), /load texture pack/i);
        assert.equal(await session.execute(isDisabled("[data-testid=texture-name]")), true);
        assert.equal(await session.execute(isDisabled("[data-testid=texture-version]")), true);
        assert.equal(await session.execute(isDisabled("[data-testid=pack-icon-textureIcon-button]")), false);

        await session.click("[data-testid=pack-icon-textureIcon-button]");
        const shown = await waitUntil(
          () =>
            session.execute(`
              const image = document.querySelector("[data-testid=pack-icon-textureIcon] img");
              return image && image.complete && image.naturalWidth > 0
                ? { src: image.src, width: image.naturalWidth } : null;`),
          { what: "the texture icon on the page", timeoutMs: 15000 },
        );
        assert.match(shown.src, /^blob:/);
        assert.equal(shown.width, 256);
        assert.match(await session.text("[data-testid=pack-icon-textureIcon-button]"), /delete pack icon/i);

        await session.screenshot(join(screenshots, "texture-pack-page.png"));

        // The page itself saves nothing; the File menu's Save writes the project.
        await session.saveFromMenu();
        const project = await waitUntil(
          () => savedProject(session.dataDir, (saved) => saved.arts?.textureIcon != null),
          { what: "project.json with the texture icon" },
        );
        assert.equal(project.packType, "texture");
        assert.equal(project.texturePack.importType, "UNKNOWN");
        assert.equal(project.arts.textureIcon.size, "256x256");
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "the world page of a new world project shows its three cards waiting for an imported world",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const session = await startSession();
      try {
        await session.startProject("world");
        // Home, art, world, package.
        await session.step("next");
        await session.waitForPath("/project/world/", "the world page");
        await session.waitFor("[data-testid=page-world]");
        const cards = await session.execute(
          "return [...document.querySelector('[data-testid=page-world]').children].map((card) => [card.dataset.testid, card.dataset.loaded]);",
        );
        assert.deepEqual(cards, [
          ["world-card-WORLD", "false"],
          ["bp-card-WORLD", "false"],
          ["rp-card-WORLD", "false"],
        ]);
        assert.match(await session.text("[data-testid=world-card-load]"), /load world pack/i);
        assert.equal(await session.execute(isDisabled("[data-testid=world-card-name]")), true);
        await session.screenshot(join(screenshots, "world-page.png"));
      } finally {
        await session.close();
      }
    },
  },
];
