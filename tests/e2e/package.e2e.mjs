import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  castleKeepHome,
  mountSmallFileSystem,
  skinPng,
  writeArtPictures,
  writeSkinPackFolder,
  writeWorldZip,
  zipEntries,
} from "./fixtures.mjs";
import { artPageAnswers, repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);

const screenshots = join(repoRoot, "build/e2e-screenshots");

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
  {
    name: "a package run whose world manifest cannot be written ends in the failure view, without a zip",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const {
        home,
        zips: [zip],
        answers,
      } = castleKeepHome(["Package"]);
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.importFromHome("worldPack");
        await session.fillArtPage();

        // A folder in the place of the world's manifest, which the import staged: no write,
        // by root or anyone, gets through.
        const projects = join(session.dataDir, "Projects");
        const [uuid] = readdirSync(projects);
        const blocked = join(projects, uuid, "out", "Content", "world_template", "manifest.json");
        rmSync(blocked, { force: true });
        mkdirSync(blocked, { recursive: true });
        writeFileSync(join(blocked, "in-the-way"), "x");

        await session.click("[data-testid=progress-step-3]");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-failure]", 60000);
        await session.screenshot(join(screenshots, "package-failure.png"));

        // Which file of which pack, and why, in words: no log tags, no data folder, no stack.
        const errors = await session.text("[data-testid=package-failure-errors]");
        assert.match(
          errors,
          /World Pack: Content\/world_template\/manifest\.json could not be written: a folder of that name is in the way; remove or rename it/,
        );
        assert.doesNotMatch(errors, /\[ERROR\]|\[packag|Projects\/|\.js:\d|"stack"/);
        assert.equal(
          await session.execute("return document.querySelector('[data-testid=package-result]') === null;"),
          true,
        );
        const toasts = await session.execute(toastTexts);
        assert.ok(!toasts.some((text) => text.includes("packaged successfully")), toasts.join(" | "));
        assert.ok(!existsSync(zip), "no zip of a broken package");
        // The page keeps showing the failure past the error flag's reset.
        await session.waitFor("[data-testid=page-package][data-packaging-error=false]", 30000);
        assert.ok(
          await session.execute("return Boolean(document.querySelector('[data-testid=package-failure]'));"),
          "the failure shown past the error flag's reset",
        );
      } catch (error) {
        await session.screenshot(join(screenshots, "package-failure-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "a folder in the way of a skin texture, an icon, a language file or a manifest ends in the failure view, which names the file inside the package",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      // A world with a skin pack beside it, in one Marketplace package.
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      writeSkinPackFolder(join(home, "world", "Content", "skin_pack"), [
        ["red_knight", "Red Knight", skinPng([200, 40, 40])],
        ["blue_mage", "Blue Mage", skinPng([40, 60, 200])],
      ]);
      const source = join(home, "Castle Keep.zip");
      writeWorldZip(home, source);
      const zip = join(home, "downloads", "Castle Keep.zip");
      const answers = [
        { dialog: "open", answer: source },
        ...artPageAnswers(writeArtPictures(home, [30, 50, 120])),
        ...Array(6).fill({ dialog: "save", answer: zip }),
      ];
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        const items = await session.importFromHome("worldPack");
        assert.ok(items.includes("import-item-skinPack"), items.join(", "));
        await session.fillArtPage();
        // Home, art, skin pack, world, package.
        await session.click("[data-testid=progress-step-4]");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 60000);
        const texture = (await zipEntries(zip)).find((entry) =>
          /^Content\/skin_pack\/[^/]+\.png$/.test(entry),
        );
        assert.ok(texture, "a skin texture in the package");

        const [uuid] = readdirSync(join(session.dataDir, "Projects"));
        const staging = join(session.dataDir, "Projects", uuid, "out");
        const cases = [
          ["Skin Pack", texture],
          ["World Pack", "Content/world_template/world_icon.jpeg"],
          ["World Pack", "Content/world_template/texts/en_US.lang"],
          ["Skin Pack", "Content/skin_pack/texts/en_US.lang"],
          ["Skin Pack", "Content/skin_pack/manifest.json"],
        ];
        for (const [index, [pack, file]] of cases.entries()) {
          // A folder that holds something, so that nothing removes it on the way.
          const blocked = join(staging, file);
          rmSync(blocked, { recursive: true, force: true });
          mkdirSync(blocked, { recursive: true });
          writeFileSync(join(blocked, "in-the-way"), "x");

          await session.click("[data-testid=package-again]");
          const expected = `${pack}: ${file} could not be written: a folder of that name is in the way; remove or rename it`;
          const errors = await waitUntil(
            async () => {
              const text = await session.execute(
                "return document.querySelector('[data-testid=package-failure-errors]')?.textContent ?? '';",
              );
              return text.includes(expected) ? text : null;
            },
            { timeoutMs: 60000, what: `the failure view naming ${file}` },
          );
          await session.screenshot(join(screenshots, `package-folder-in-the-way-${index}.png`));
          const toasts = (await session.execute(toastTexts)).join(" | ");
          for (const text of [errors, toasts]) {
            assert.ok(!text.includes(session.dataDir) && !text.includes("Projects/"), text);
            assert.doesNotMatch(text, /\[ERROR\]|Directory not empty|Is a directory/);
          }
          rmSync(blocked, { recursive: true, force: true });
        }
        await run("unzip", ["-tq", zip]);
      } catch (error) {
        await session.screenshot(join(screenshots, "package-in-the-way-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "packaging into a full download folder says the disk is full, logs why, and leaves the earlier package as it was",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const {
        home,
        zips: [zip],
        answers,
      } = castleKeepHome(["Full", "Full"]);
      const downloads = join(home, "downloads");
      if (!mountSmallFileSystem(downloads, "32m")) return;
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.importFromHome("worldPack");
        await session.fillArtPage();
        await session.click("[data-testid=progress-step-3]");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 60000);
        const earlier = readFileSync(zip);

        // The rest of the disk taken: dd ends at the first write that finds no room.
        await run("dd", ["if=/dev/zero", `of=${join(downloads, "filler")}`, "bs=1M"]).catch(() => undefined);
        await session.click("[data-testid=package-again]");
        const errors = await waitUntil(
          async () => {
            const text = await session.execute(
              "return document.querySelector('[data-testid=package-failure-errors]')?.textContent ?? '';",
            );
            return text.includes("the disk is full") ? text : null;
          },
          { timeoutMs: 60000, what: "the failure view saying the disk is full" },
        );
        await session.screenshot(join(screenshots, "package-disk-full.png"));
        assert.match(errors, /The package: .*Castle Keep Full\.zip could not be written: the disk is full/);
        const toasts = (await session.execute(toastTexts)).join(" | ");
        assert.match(
          toasts,
          /The disk is full: the package was not written, and nothing of it was left behind/,
        );
        assert.doesNotMatch(toasts, /Unknown Error|packaged successfully/);

        const logs = readdirSync(session.stateDir).filter((name) => name.endsWith(".log"));
        const log = logs.map((name) => readFileSync(join(session.stateDir, name), "utf8")).join("");
        assert.match(
          log,
          /package_pack: Error writing zip file .*Castle Keep Full\.zip: .*No space left on device/,
        );

        assert.ok(readFileSync(zip).equals(earlier), "the earlier package is byte for byte as it was");
        assert.deepEqual(readdirSync(downloads).sort(), ["Castle Keep Full.zip", "filler"]);
      } catch (error) {
        await session.screenshot(join(screenshots, "package-disk-full-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        // Unmounted first, so that the session's clean-up can remove the folder.
        await run("umount", ["-l", downloads]).catch(() => undefined);
        await session.close();
      }
    },
  },
];
