import { describe, expect, it } from "vitest";
import { must } from "@/test/must";
import { buildNewProject } from "./composition";
import {
  getDefaultLangIndex,
  getDefaultTextLanguage,
  getProjectName,
  getProjectNameFormatted,
} from "./naming";
import type { Art, PackAnalysis, PackText, Project } from "./types";
import type { PackType } from "./enums";

const text = (packTextLanguage: string, packName: string): PackText => ({
  packTextLanguage,
  packName,
  packDescription: "",
  translations: [],
});

function project(type: PackType): Project {
  return buildNewProject({ type, uuid: "0b6f2c9e-6d0e-4d8b-9f44-2a1d3c5e7f80", now: 1, partnerArt: null });
}

function worldNamed(name: string): Project {
  const p = project("world");
  must(p.worldPack).world.texts = [text("en_US.lang", name)];
  return p;
}

describe("getProjectNameFormatted", () => {
  it.each([
    ["my cool  pack", "myCoolPack"],
    ["  the  BIG  castle ", "theBigCastle"],
    ["a / b", "aB"],
    ["Über Pack!", "berPack"],
    ["keep_these-chars.ok", "keep_these-chars.ok"],
    ["   ", ""],
  ])("%j gives %j", (name, expected) => {
    expect(getProjectNameFormatted(worldNamed(name), "world")).toBe(expected);
  });

  it("gives nothing without a project", () => {
    expect(getProjectNameFormatted(null, "world")).toBeUndefined();
  });
});

describe("getProjectName", () => {
  it("takes the texture pack's analysed folder name before its text", () => {
    const p = project("texture");
    must(p.texturePack).texts = [text("en_US.lang", "From text")];
    expect(getProjectName(p, "texture")).toBe("From text");
    p.packAnalysis = { resourcePack: { folderName: "RP_Folder" } } as PackAnalysis;
    expect(getProjectName(p, "texture")).toBe("RP_Folder");
  });

  it("names an add-on after its behaviour pack, else after its art", () => {
    const p = project("add_on");
    must(p.addonPack).behaviorPack.texts = [text("en_US.lang", "")];
    expect(getProjectName(p, "add_on")).toBe("");
    must(p.addonPack).behaviorPack.texts = [];
    must(p.addonPack).resourcePack.texts = [];
    const art = (path: string) => ({ path }) as Art;
    p.arts.keyArt = art("Marketing Art/");
    p.arts.marketingArts = [art("x/_empty.jpg"), art("Marketing Art/Castle_MarketingScreenshot_0.jpg")];
    expect(getProjectName(p, "add_on")).toBe("Castle");
  });

  it("names a mash-up after its world, a skin project after its skin pack", () => {
    const mashup = project("mashup");
    must(mashup.worldPack).world.texts = [text("en_US.lang", "Realm")];
    must(mashup.skinPack).texts = [text("en_US.lang", "Skins")];
    expect(getProjectName(mashup, "mashup")).toBe("Realm");
    expect(getProjectName(mashup)).toBe("Skins");
    const skin = project("skin");
    must(skin.skinPack).texts = [text("en_US.lang", "Heroes")];
    expect(getProjectName(skin, "skin")).toBe("Heroes");
    expect(getProjectName(skin, "world")).toBe("Heroes");
  });
});

describe("getDefaultTextLanguage", () => {
  it("matches en_US.lang exactly, else takes the first text", () => {
    expect(
      getDefaultTextLanguage({ texts: [text("fr_FR.lang", "fr"), text("en_us.lang", "us")] }).packName,
    ).toBe("fr");
    expect(
      getDefaultTextLanguage({ texts: [text("fr_FR.lang", "fr"), text("en_US.lang", "us")] }).packName,
    ).toBe("us");
    expect(getDefaultTextLanguage({ texts: [] })).toEqual(text("", ""));
    expect(getDefaultTextLanguage(null)).toEqual(text("", ""));
  });
});

describe("getDefaultLangIndex", () => {
  it.each([
    [[text("fr_FR.lang", ""), text("EN_us.LANG", ""), text("en_US.lang", "")], 1],
    [[text("fr_FR.lang", ""), text("de_DE.lang", "")], 0],
    [[], 0],
    [null, 0],
  ])("finds the English text in any case, else 0 (%#)", (texts, expected) => {
    expect(getDefaultLangIndex(texts)).toBe(expected);
  });
});
