import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startSession, waitUntil } from "./webdriver.mjs";

export const tests = [
  {
    name: "a 200 MB settings file is set aside intact and told, and the page shows its texts",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const data = join(home, "data", "TessivarByOrlenmoor");
      mkdirSync(data, { recursive: true });
      const versions = '"1.21.0",'.repeat(Math.ceil((200 * 1024 * 1024) / 9));
      writeFileSync(
        join(data, "settings.json"),
        `{"language":"fr","minecraftVersions":[${versions}"1.21.1"]}`,
      );
      const size = statSync(join(data, "settings.json")).size;

      const session = await startSession({ home });
      try {
        await session.waitFor("[data-testid=home-page]", 30000);
        const toast = await waitUntil(
          () =>
            session.execute(
              "const t = document.querySelector('[data-sonner-toast]'); return t ? t.innerText : null;",
            ),
          { what: "the notice about the settings file", timeoutMs: 30000 },
        );
        const aside = readdirSync(data).find((name) => name.startsWith("settings.unusable-"));
        assert.ok(aside, `a kept file in ${readdirSync(data).join(", ")}`);
        assert.equal(statSync(join(data, aside)).size, size, "the kept file is the user's, whole");
        assert.match(toast, new RegExp(`default settings are used.*${aside.replaceAll(".", "\\.")}`, "s"));
        // Texts, not keys: the page carries the English dictionary.
        const text = await session.execute("return document.body.innerText;");
        assert.match(text, /SELECT PACK TYPE TO BEGIN/i);
        assert.doesNotMatch(text, /\bhome\.\w+|\bcommon\.\w+/);
        assert.ok(readFileSync(join(data, "settings.json"), "utf8").length < 64 * 1024, "a fresh file");
      } finally {
        await session.close();
      }
    },
  },
];
