import assert from "node:assert/strict";
import { bundleForPage } from "./pageBundle.mjs";
import { startSession } from "./webdriver.mjs";

export const tests = [
  {
    name: "image helpers convert a transparent PNG to JPEG in the real canvas and refuse oversized images",
    run: async () => {
      const helpers = await bundleForPage("ui/lib/image/index.ts", "TessivarImages");
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]");
        const reply = await session.executeAsync(
          `${helpers};
          // Left half opaque red, right half fully transparent.
          const canvas = document.createElement("canvas");
          canvas.width = 64;
          canvas.height = 32;
          const context = canvas.getContext("2d");
          context.fillStyle = "rgb(255, 0, 0)";
          context.fillRect(0, 0, 32, 32);
          const png = await new Promise((done) => canvas.toBlob(done, "image/png"));
          const jpeg = await TessivarImages.convertToJpg(new File([png], "art.png", { type: "image/png" }));

          const bitmap = await createImageBitmap(jpeg);
          const check = document.createElement("canvas");
          check.width = bitmap.width;
          check.height = bitmap.height;
          const pixels = check.getContext("2d");
          pixels.drawImage(bitmap, 0, 0);
          const at = (x, y) => Array.from(pixels.getImageData(x, y, 1, 1).data.slice(0, 3));

          // A PNG whose header claims 20000 × 20000 pixels is refused before decoding.
          const header = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82,
            0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20, 8, 6, 0, 0, 0, 0, 0, 0, 0]);
          let refused = "";
          try {
            await TessivarImages.convertToJpg(new File([header], "huge.png", { type: "image/png" }));
          } catch (error) {
            refused = error.code;
          }
          return { name: jpeg.name, type: jpeg.type, size: [bitmap.width, bitmap.height],
            red: at(8, 16), transparent: at(56, 16), refused };`,
        );
        assert.equal(reply.ok, true, reply.error);
        const result = reply.value;
        assert.equal(result.name, "art.jpg");
        assert.equal(result.type, "image/jpeg");
        assert.deepEqual(result.size, [64, 32]);
        assert.ok(result.red[0] > 230 && result.red[1] < 30 && result.red[2] < 30, `red: ${result.red}`);
        assert.ok(
          result.transparent.every((channel) => channel < 20),
          `transparent: ${result.transparent}`,
        );
        assert.equal(result.refused, "too-large");
      } finally {
        await session.close();
      }
    },
  },
];
