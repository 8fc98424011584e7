import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushWrites } from "./atomicWrite";
import { INLINE_TRANSLATIONS, TRANSLATIONS_DIR } from "./translationFiles";
import type { PackText, Project } from "@/model/types";
import { must } from "@/test/must";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { createTestStore } from "../testing/testStore";

const SESSION_ID = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";
const PROJECT_ID = "0b6f2c9e-6d0e-4d8b-9f44-2a1d3c5e7f80";
const FOLDER = `${APP_DATA}/Projects/${PROJECT_ID}`;
const SESSION = `${APP_DATA}/Sessions/${SESSION_ID}/session.json`;

/** A language file's worth of translations, shaped like a resource pack's. */
function text(language: string, lines: number): PackText {
  const translations = Array.from({ length: lines }, (_, line) => ({
    key: `tile.block_${line}.name`,
    value: `${language} block number ${line} with a longer name`,
  }));
  return { packTextLanguage: language, packName: "Pack", packDescription: "Made by hand", translations };
}

const LANGUAGES = ["en_US.lang", "de_DE.lang", "fr_FR.lang", "ja_JP.lang", "pt_BR.lang"];

async function importedTexturePack() {
  const shell = fakeShell({ get_session_uuid: () => SESSION_ID });
  const test = createTestStore(shell);
  const state = () => test.store.getState();
  await state().loadSession();
  await state().createProject("texture");
  const project = must(state().project);
  const texturePack = must(project.texturePack);
  const texts = [...LANGUAGES.map((language) => text(language, 4000)), text("es_ES.lang", 3)];
  state().setProject({ ...project, texturePack: { ...texturePack, texts } });
  await state().saveAllData();
  await flushWrites();
  return { shell, state, texts };
}

const translationFiles = (shell: ReturnType<typeof fakeShell>) =>
  shell.files.paths().filter((path) => path.startsWith(`${FOLDER}/${TRANSLATIONS_DIR}/`));

const writesOf = (operations: readonly string[]) =>
  operations.filter((operation) => operation.startsWith("write ")).map((operation) => operation.slice(6));

beforeEach(() => {
  vi.spyOn(crypto, "randomUUID").mockReturnValue(PROJECT_ID);
  vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:copy");
});
afterEach(() => vi.restoreAllMocks());

describe("long translation lists in the saved records", () => {
  it("are stored once, apart, and both records stay small and name them", async () => {
    const { shell, texts } = await importedTexturePack();
    const projectText = must(shell.files.text(`${FOLDER}/project.json`));
    const sessionText = must(shell.files.text(SESSION));
    const inline = LANGUAGES.length * 4000 * 50;
    expect(projectText.length).toBeLessThan(inline / 100);
    expect(sessionText.length).toBeLessThan(inline / 100);
    expect(translationFiles(shell)).toHaveLength(LANGUAGES.length);

    // Each saved text names a file holding exactly its list; a short list stays inline.
    const saved = JSON.parse(projectText) as Project;
    const savedTexts = must(saved.texturePack).texts as (PackText & { translationsFile?: string })[];
    savedTexts.forEach((savedText, index) => {
      const { translationsFile, ...rest } = savedText;
      if (texts[index].translations.length <= INLINE_TRANSLATIONS) {
        expect(savedText).toEqual(texts[index]);
        return;
      }
      expect(rest).toEqual({ ...texts[index], translations: [] });
      const file = must(shell.files.text(`${FOLDER}/${must(translationsFile)}`));
      expect(JSON.parse(file)).toEqual(texts[index].translations);
    });
    const session = JSON.parse(sessionText) as { project: Project };
    expect(
      must(session.project.texturePack).texts.map(
        (t) => (t as { translationsFile?: string }).translationsFile,
      ),
    ).toEqual(savedTexts.map((t) => t.translationsFile));
  });

  it("are not written again when another field changes, and a changed list replaces only its own file", async () => {
    const { shell, state } = await importedTexturePack();
    const before = translationFiles(shell);
    shell.files.operations.length = 0;
    const renamed = must(state().project);
    state().setProject({ ...renamed, texturePack: { ...must(renamed.texturePack), packName: "Renamed" } });
    await state().saveAllData();
    await flushWrites();
    expect(writesOf(shell.files.operations).some((path) => path.includes(`/${TRANSLATIONS_DIR}/`))).toBe(
      false,
    );
    expect(JSON.parse(must(shell.files.text(`${FOLDER}/project.json`))).texturePack.packName).toBe("Renamed");

    shell.files.operations.length = 0;
    const project = must(state().project);
    const texts = [...must(project.texturePack).texts];
    texts[1] = {
      ...texts[1],
      translations: texts[1].translations.with(7, { key: "tile.block_7.name", value: "Stein" }),
    };
    state().setProject({ ...project, texturePack: { ...must(project.texturePack), texts } });
    await state().saveAllData();
    await flushWrites();
    const written = writesOf(shell.files.operations).filter((path) => path.includes(`/${TRANSLATIONS_DIR}/`));
    expect(written).toHaveLength(1);
    const after = translationFiles(shell);
    expect(after).toHaveLength(LANGUAGES.length);
    expect(after.filter((path) => !before.includes(path))).toHaveLength(1);
    const saved = JSON.parse(must(shell.files.text(`${FOLDER}/project.json`))) as Project;
    const file = (must(saved.texturePack).texts[1] as { translationsFile?: string }).translationsFile;
    expect(JSON.parse(must(shell.files.text(`${FOLDER}/${must(file)}`)))[7].value).toBe("Stein");
  });
});
