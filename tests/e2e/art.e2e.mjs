import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { encodePng } from "../../scripts/png.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");

/** A dusk gradient with a bright band, so the shown image is easy to judge. */
function picturePng(width = 1920, height = 1080) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const band = Math.abs(y - height / 2) < 60;
      rgba[i] = band ? 250 : Math.round((x / width) * 200);
      rgba[i + 1] = band ? 200 : 40;
      rgba[i + 2] = band ? 60 : Math.round(120 + (y / height) * 120);
      rgba[i + 3] = 255;
    }
  }
  return encodePng(width, height, rgba);
}

export const tests = [
  {
    name: "a key art picked in the open dialog is shown on the art page of a skin project",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const picture = join(home, "Key Art.png");
      writeFileSync(picture, picturePng());
      const answers = [{ dialog: "open", answer: [picture] }];

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.startProject("skin");
        await session.waitFor("[data-testid=art-slot-keyArt-button]");
        // A skin pack shows the key and partner art only.
        const parts = await session.execute(
          "return [...document.querySelectorAll('[data-testid=page-art] section')].map((s) => s.dataset.testid);",
        );
        assert.deepEqual(parts, ["art-slot-keyArt", "art-slot-partnerArt"]);

        await session.press("[data-testid=art-slot-keyArt-button]");
        const shown = await waitUntil(
          () =>
            session.execute(`
              const image = document.querySelector("[data-testid=art-slot-keyArt] img");
              return image && image.complete && image.naturalWidth > 0
                ? { src: image.src, width: image.naturalWidth, height: image.naturalHeight }
                : null;`),
          { what: "the key art on the page", timeoutMs: 15000 },
        );
        assert.match(shown.src, /^blob:/);
        assert.deepEqual([shown.width, shown.height], [1920, 1080]);
        assert.match(await session.text("[data-testid=art-slot-keyArt-button]"), /delete high res key art/i);
        assert.deepEqual(
          JSON.parse(readFileSync(join(home, "dialog-answers.json"), "utf8")),
          [],
          "every answer was used",
        );
        await session.execute("document.querySelector('[data-testid=page-art]').scrollIntoView();");
        await session.screenshot(join(screenshots, "art-key-art.png"));
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "screenshots and a panorama picked on the art page of a texture project are shown",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const shots = ["Shot 1.png", "Shot 2.png"].map((name) => join(home, name));
      for (const shot of shots) writeFileSync(shot, picturePng());
      const panorama = join(home, "Panorama.png");
      writeFileSync(panorama, picturePng(2000, 450));
      const answers = [
        { dialog: "open", answer: shots },
        { dialog: "open", answer: [panorama] },
      ];

      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.startProject("texture");
        await session.waitFor("[data-testid=marketing-grid]");
        await session.press("#marketing-dropzone");
        await session.waitFor("[data-testid=marketing-tile-2] img");
        const badges = await session.execute(
          "return document.querySelectorAll('[data-testid=favourite-badge]').length;",
        );
        assert.equal(badges, 2);

        await session.press("[data-testid=panorama-button]");
        await session.waitFor("[data-testid=panorama-strip] img");
        const strip = await waitUntil(
          () =>
            session.execute(`
              const strip = document.querySelector("[data-testid=panorama-strip]");
              const image = strip.querySelector("img");
              return image.complete && image.naturalWidth > 0
                ? { overflow: strip.scrollWidth - strip.clientWidth, scroll: strip.scrollLeft, width: image.naturalWidth }
                : null;`),
          { what: "the panorama strip" },
        );
        assert.equal(strip.width, 2000);
        assert.ok(strip.overflow > 0, "the strip scrolls");
        assert.equal(strip.scroll, Math.floor(strip.overflow / 2));

        await session.execute("document.querySelector('[data-testid=marketing-grid]').scrollIntoView();");
        await session.screenshot(join(screenshots, "art-screenshots.png"));
      } finally {
        await session.close();
      }
    },
  },
];
