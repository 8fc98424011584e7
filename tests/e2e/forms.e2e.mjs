import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { writeAddon } from "./addonpack.e2e.mjs";
import { castleKeepHome, unzipText, writeArtPictures } from "./fixtures.mjs";
import { chooseMenuItem, repoRoot, roadAnswers, startSession, waitUntil } from "./webdriver.mjs";

const screenshots = join(repoRoot, "build/e2e-screenshots");
const ADDON_ART_SLOTS = ["keyArt", "partnerArt", "packIcon"];

/** Asks for a language before the first start, as a creator's saved settings would. */
function withLanguage(home, language) {
  const data = join(home, "data", "TessivarByOrlenmoor");
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "settings.json"), JSON.stringify({ language }));
  return home;
}

/**
 * Every card of the page, with what hides a field or a button: a card that
 * scrolls inside itself, or a control below the window's edge or under the
 * step bar fixed along it.
 */
const hiddenControls = (session) =>
  session.execute(`
    const bar = document.querySelector("[data-testid=progress-bar]").parentElement.getBoundingClientRect();
    return [...document.querySelectorAll("section[data-testid$=-card-WORLD], section[data-testid$=-card-ADDON], section[data-testid$=-card-DYNAMIC_WORLD]")].map((card) => {
      const hidden = [...card.querySelectorAll("input, textarea, button, [role=checkbox]")]
        .filter((control) => control.getBoundingClientRect().bottom > Math.min(innerHeight, bar.top) + 1)
        .map((control) => control.dataset.testid || control.textContent.trim() || control.tagName);
      return { card: card.dataset.testid, scrolls: card.scrollHeight > card.clientHeight + 1, hidden };
    });`);

async function assertEveryControlShows(session, what) {
  const cards = await hiddenControls(session);
  assert.ok(cards.length > 0, `cards on ${what}`);
  for (const card of cards) {
    assert.deepEqual(card, { card: card.card, scrolls: false, hidden: [] }, what);
  }
}

const toastTexts =
  "return [...document.querySelectorAll('[data-sonner-toast]')].map((toast) => toast.textContent);";

/**
 * Waits for a toast holding `text`; answers, once the page is at rest, whether
 * every toast shown is clear of the step bar. One that has gone (faded out,
 * sliding down before it is removed) is no longer shown.
 */
async function waitForToast(session, text) {
  await waitUntil(async () => (await session.execute(toastTexts)).some((shown) => shown.includes(text)), {
    what: `the toast "${text}"`,
  });
  await session.settled();
  return session.execute(`
    const bar = document.querySelector("[data-testid=progress-bar]")?.getBoundingClientRect();
    return [...document.querySelectorAll('[data-sonner-toast]')]
      .filter((toast) => getComputedStyle(toast).opacity !== "0")
      .every((toast) => !bar || toast.getBoundingClientRect().bottom <= bar.top);`);
}

async function startPackaging(session, step) {
  await session.click(`[data-testid=progress-step-${step}]`);
  await session.waitForPath("/project/package/", "the package page");
  await session.click("[data-testid=package-start]");
}

export const tests = [
  {
    name: "world page at 1280x800 shows every field; versions not three integers fail the checks, then the zip holds three integers",
    run: async () => {
      mkdirSync(screenshots, { recursive: true });
      const {
        home,
        zips: [zip],
        answers,
      } = castleKeepHome(["Fixed"]);
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1280, height: 800 }).catch(() => undefined);
        await session.importFromHome("worldPack");
        await session.fillArtPage();
        await session.click("[data-testid=progress-step-2]");
        await session.waitForPath("/project/world/", "the world page");
        await session.readWorldPage("WORLD");
        await session.settled();
        await session.screenshot(join(screenshots, "forms-world-en.png"));
        await assertEveryControlShows(session, "the world page");

        const cases = [
          [
            "world-card-version",
            "1.2.",
            "The Version of the World Pack must be three whole numbers, such as 1.0.0",
          ],
          ["world-card-version", "1.0.0", null],
          [
            "world-card-engine",
            "1.21",
            "The Min Engine Version of the World Pack must be three whole numbers, such as 1.21.0",
          ],
          ["world-card-engine", "1.21.0", null],
          [
            "bp-card-version",
            "",
            "The Version of the Behavior Pack must be three whole numbers, such as 1.0.0",
          ],
        ];
        for (const [field, value, message] of cases) {
          await session.click("[data-testid=progress-step-2]");
          await session.waitForPath("/project/world/", "the world page");
          await session.type(`[data-testid=${field}]`, value);
          if (!message) continue;
          await startPackaging(session, 3);
          assert.equal(
            await waitForToast(session, message),
            true,
            `the toast "${message}" clear of the step bar`,
          );
          await session.waitFor("[data-testid=package-start]");
          assert.ok(!existsSync(zip), "no zip of a failed check");
        }

        await session.click("[data-testid=progress-step-2]");
        await session.waitForPath("/project/world/", "the world page");
        await session.type("[data-testid=bp-card-version]", "1.0.1");
        await startPackaging(session, 3);
        await session.waitFor("[data-testid=package-result]", 60000);
        await session.settled();
        await session.screenshot(join(screenshots, "forms-package-en.png"));
        const manifest = async (path) =>
          JSON.parse(await unzipText(zip, `Content/world_template/${path}manifest.json`));
        const world = await manifest("");
        const bp = await manifest("behavior_packs/CastleKeepBP/");
        const rp = await manifest("resource_packs/CastleKeepRP/");
        const triple = (version) =>
          Array.isArray(version) && version.length === 3 && version.every(Number.isInteger);
        assert.deepEqual(
          [world.header.version, world.header.base_game_version],
          [
            [1, 0, 0],
            [1, 21, 0],
          ],
        );
        assert.deepEqual(bp.header.version, [1, 0, 1]);
        for (const pack of [world, bp, rp]) {
          for (const version of [
            pack.header.version,
            pack.header.min_engine_version ?? pack.header.base_game_version,
            ...pack.modules.map((module) => module.version),
            ...(pack.dependencies ?? []).filter((entry) => entry.uuid).map((entry) => entry.version),
          ]) {
            assert.ok(triple(version), `${JSON.stringify(version)} in ${JSON.stringify(pack.header)}`);
          }
        }
      } catch (error) {
        await session.screenshot(join(screenshots, "forms-world-failure.png")).catch(() => undefined);
        throw error;
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "world and package pages in French at 1280x800 show every field",
    run: async () => {
      const { home, answers } = castleKeepHome(["Unused"]);
      const session = await startSession({ home: withLanguage(home, "fr"), dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1280, height: 800 }).catch(() => undefined);
        await session.importFromHome("worldPack");
        await session.click("[data-testid=progress-step-2]");
        await session.waitForPath("/project/world/", "the world page");
        await session.readWorldPage("WORLD");
        await session.settled();
        await session.screenshot(join(screenshots, "forms-world-fr.png"));
        await assertEveryControlShows(session, "the French world page");
        await session.click("[data-testid=progress-step-3]");
        await session.waitForPath("/project/package/", "the package page");
        await session.settled();
        await session.screenshot(join(screenshots, "forms-package-fr.png"));
        // A project imported but without its art: the package page says what the check found.
        await session.click("[data-testid=package-start]");
        assert.equal(await waitForToast(session, "Key Art"), true, "the toast clear of the step bar");
      } finally {
        await session.close();
      }
    },
  },
  ...["en", "fr"].map((language) => ({
    name: `add-on page in ${language} at 1280x800 shows every field of both cards`,
    run: async () => {
      const home = withLanguage(mkdtempSync(join(tmpdir(), "tessivar-e2e-")), language);
      const source = join(home, "Emberfall.mcaddon");
      writeAddon(home, source, "");
      const pictures = writeArtPictures(home, [180, 70, 20]);
      const answers = roadAnswers(source, pictures, [], ADDON_ART_SLOTS);
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1280, height: 800 }).catch(() => undefined);
        await session.importFromHome("behaviorPack");
        await session.step("next");
        await session.waitForPath("/project/addon/", "the add-on page");
        await waitUntil(
          () =>
            session.execute(
              "return ['bp-card-ADDON', 'rp-card-ADDON'].every((id) => document.querySelector('[data-testid=' + id + ']')?.dataset.loaded === 'true') && document.querySelectorAll('[data-testid^=pack-icon-] img').length === 2;",
            ),
          { what: "both add-on cards loaded with their icons", timeoutMs: 15000 },
        );
        await session.settled();
        await session.screenshot(join(screenshots, `forms-addon-${language}.png`));
        await assertEveryControlShows(session, `the ${language} add-on page`);
      } finally {
        await session.close();
      }
    },
  })),
  {
    name: "the skin form shows what the pack holds, its defaults as placeholders, also after leaving the page",
    run: async () => {
      const session = await startSession({});
      try {
        await session.startProject("skin");
        const field = (id) =>
          session.execute(
            "const f = document.querySelector('[data-testid=' + arguments[0] + ']'); return f && [f.value, f.placeholder];",
            [id],
          );
        const openSkinPage = async () => {
          await session.click("[data-testid=progress-step-2]");
          await session.waitForPath("/project/skin-pack/", "the skin page");
          await session.waitFor("[data-testid=skin-pack-version]");
        };
        await openSkinPage();
        assert.deepEqual(await field("skin-pack-name"), ["", "Default Pack Name"]);
        assert.deepEqual(await field("skin-pack-version"), ["1.0.0", "1.0.0"]);

        for (const typed of ["", "1.0.0", "2.1.0"]) {
          await session.type("[data-testid=skin-pack-version]", typed);
          await session.click("[data-testid=progress-step-1]");
          await session.waitForPath("/project/art/", "the art page");
          await openSkinPage();
          assert.deepEqual(await field("skin-pack-version"), [typed, "1.0.0"], `after typing "${typed}"`);
        }
        await session.type("[data-testid=skin-pack-name]", "Castle Crew");
        await session.click("[data-testid=progress-step-1]");
        await session.waitForPath("/project/art/", "the art page");
        await openSkinPage();
        assert.deepEqual(await field("skin-pack-name"), ["Castle Crew", "Default Pack Name"]);
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "Search for Updates, Check for Updates and the changelog say what happened in a build without services",
    run: async () => {
      const session = await startSession({});
      const dialog = "[data-testid=settings-dialog]";
      const noService = "This build has no update service configured, so it cannot look for updates";
      const toastGone = () =>
        waitUntil(async () => !(await session.execute(toastTexts)).some((text) => text.includes(noService)), {
          what: "the update toast to go",
          timeoutMs: 15000,
        });
      try {
        await session.waitFor("[data-testid=home-page]");
        await chooseMenuItem("settings");
        await session.waitFor(dialog);
        await session.click("[data-testid=search-updates]");
        await waitForToast(session, noService);
        await toastGone();

        await session.click(`${dialog} button[role=tab]:nth-of-type(3)`);
        assert.equal(
          await session.text("[data-testid=changelog-empty]"),
          "There are no release notes to show: this build has no release-notes service configured.",
        );
        await session.settled();
        await session.screenshot(join(screenshots, "forms-changelog-en.png"));

        await chooseMenuItem("check_updates");
        await waitForToast(session, noService);
      } finally {
        await session.close();
      }
    },
  },
];
