import assert from "node:assert/strict";
import { startSession, waitUntil } from "./webdriver.mjs";

const toastTexts =
  "return [...document.querySelectorAll('[data-sonner-toast]')].map((toast) => toast.textContent);";

export const tests = [
  {
    name: "Start Packaging on a new skin pack shows the art check's error and writes nothing",
    run: async () => {
      const session = await startSession({});
      try {
        await session.startProject("skin");

        // Home, art, skin pack, package: the package step is the last one.
        await session.click("[data-testid=progress-step-3]");
        await waitUntil(async () => (await session.url()).endsWith("/project/package/"), {
          what: "the package page",
        });
        assert.equal(await session.text("[data-testid=package-heading]"), "LET THE MAGIC BEGIN");

        await session.click("[data-testid=package-start]");
        const toasts = await waitUntil(
          async () => {
            const texts = await session.execute(toastTexts);
            return texts.some((text) => text.includes("Key Art image not found")) ? texts : null;
          },
          { what: "the key art error toast" },
        );
        assert.ok(!toasts.some((text) => text.includes("packaged successfully")), toasts.join(" | "));
        // The check stops the run before the save dialog: the start button stays.
        await session.waitFor("[data-testid=package-start]");
      } finally {
        await session.close();
      }
    },
  },
];
