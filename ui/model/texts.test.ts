import { describe, expect, it } from "vitest";
import { must } from "@/test/must";
import { buildNewProject } from "./composition";
import { createDefaultTexturePack } from "./defaults";
import {
  addLanguageText,
  addLanguageTranslation,
  applyTextDescription,
  applyTextName,
  applyTextValue,
  indexByLanguage,
  removeLanguageText,
  TextActionError,
} from "./texts";
import type { Project } from "./types";

function worldWithPacks(): Project {
  const project = buildNewProject({
    type: "world",
    uuid: "0b6f2c9e-6d0e-4d8b-9f44-2a1d3c5e7f80",
    now: 1,
    partnerArt: null,
  });
  must(project.worldPack).behaviorPack = createDefaultTexturePack();
  must(project.worldPack).resourcePack = createDefaultTexturePack();
  return project;
}

const changed = (update: ReturnType<typeof applyTextName>): Project => {
  if (update.kind !== "changed") throw new Error(`not changed: ${update.kind}`);
  return update.project;
};

describe("text actions", () => {
  it("names a world's packs after the world when its default text is the first", () => {
    const project = worldWithPacks();
    const next = changed(applyTextName(project, "WORLD", "Sky"));
    expect(must(next.worldPack).world.texts[0].packName).toBe("Sky");
    expect(must(must(next.worldPack).behaviorPack).texts[0].packName).toBe("Sky Behavior Pack");
    expect(must(must(next.worldPack).resourcePack).texts[0].packName).toBe("Sky Resource Pack");
    expect(must(project.worldPack).world.texts[0].packName).toBe("");

    must(project.worldPack).world.texts.push({ ...must(project.worldPack).world.texts[0] });
    must(project.worldPack).world.defaultLangIndex = 1;
    const second = changed(applyTextName(project, "WORLD", "Sky"));
    expect(must(second.worldPack).world.texts[1].packName).toBe("Sky");
    expect(must(must(second.worldPack).behaviorPack).texts[0].packName).toBe("");
  });

  it("fails without a default index and changes nothing", () => {
    const project = worldWithPacks();
    (must(project.worldPack).world as { defaultLangIndex?: number }).defaultLangIndex = undefined;
    expect(() => applyTextName(project, "WORLD", "Sky")).toThrow(TextActionError);
    expect(() => applyTextName(project, "WORLD", "Sky")).toThrow("defaultLangIndex is required");
    expect(
      must(changed(applyTextDescription(project, "WORLD", "Blue", 0)).worldPack).world.texts[0]
        .packDescription,
    ).toBe("Blue");
  });

  it("fills a missing text with a complete default text", () => {
    const project = worldWithPacks();
    must(project.worldPack).world.texts = [];
    const next = changed(applyTextName(project, "WORLD", "Sky"));
    expect(must(next.worldPack).world.texts).toEqual([
      { packTextLanguage: "en_US.lang", packName: "Sky", packDescription: "", translations: [] },
    ]);
  });

  it("addresses nothing for a missing part", () => {
    const project = worldWithPacks();
    expect(applyTextName(project, "ADDON_BEHAVIOR_PACK", "x")).toEqual({ kind: "invalid" });
    expect(applyTextName(project, "NONE", "x")).toEqual({ kind: "invalid" });
  });

  it("sets a translation value only when it exists and differs", () => {
    const project = worldWithPacks();
    must(project.worldPack).world.texts[0].translations = [{ key: "k", value: "old" }];
    expect(applyTextValue(project, "WORLD", "old", 0, 0)).toEqual({ kind: "unchanged" });
    expect(applyTextValue(project, "WORLD", "new", 0, 5)).toEqual({ kind: "unchanged" });
    const next = changed(applyTextValue(project, "WORLD", "new", 0, 0));
    expect(must(next.worldPack).world.texts[0].translations[0]).toEqual({ key: "k", value: "new" });
  });

  it("adds, finds and removes languages and keys", () => {
    const project = worldWithPacks();
    const fr = { packTextLanguage: "fr_FR.lang", packName: "", packDescription: "", translations: [] };
    const added = addLanguageText(project, "WORLD", fr);
    expect(added.index).toBe(1);
    expect(indexByLanguage(added.project, "WORLD", "fr_FR.lang")).toBe(1);
    expect(addLanguageText(project, "ADDON_RESOURCE_PACK", fr)).toEqual({ project, index: 0 });
    const keyed = addLanguageTranslation(added.project, "WORLD", "fr_FR.lang", { key: "a", value: "b" });
    expect(must(must(keyed).worldPack).world.texts[1].translations).toEqual([{ key: "a", value: "b" }]);
    expect(fr.translations).toEqual([]);
    expect(must(must(removeLanguageText(keyed, "WORLD", 1)).worldPack).world.texts).toHaveLength(1);
  });
});
