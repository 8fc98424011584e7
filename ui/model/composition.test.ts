import { describe, expect, it } from "vitest";
import { must } from "@/test/must";
import { PackType } from "./enums";
import { applyPartChange, buildNewProject, copyArt, isLastPart, planComposition } from "./composition";
import { createDefaultDynamicWorldPack, DEFAULT_SKIN_PACK } from "./defaults";
import { derivePackType, getPackTypeFromAnalysis } from "./packType";
import type { PackAnalysis, Project } from "./types";

const UUID = "0b6f2c9e-6d0e-4d8b-9f44-2a1d3c5e7f80";

function projectOf(type: PackType, dynamicMashup = false): Project {
  const project = buildNewProject({ type, uuid: UUID, now: 1, partnerArt: null });
  if (dynamicMashup)
    return { ...project, worldPack: null, dynamicWorldPack: createDefaultDynamicWorldPack() };
  return project;
}

/** What choosing a type leads to: the resulting type, "∅" (discarded) or "=" (left as it is). */
function choose(project: Project | null, type: PackType): string {
  const plan = planComposition(project, type);
  switch (plan.kind) {
    case "create":
      return buildNewProject({ type: plan.type, uuid: UUID, now: 1, partnerArt: null }).packType;
    case "discard":
      return "∅";
    case "refuse":
      return "=";
    case "remove":
      if (project && isLastPart(project, plan.part)) return "∅";
      return project ? applyPartChange(project, plan).packType : "?";
    case "add":
      return project ? applyPartChange(project, plan).packType : "?";
  }
}

const CHOICES: PackType[] = [
  "skin",
  "world",
  "dynamic_world",
  "texture",
  "add_on",
  "world_skin",
  "dynamic_world_skin",
  "texture_skin",
  "world_texture",
  "dynamic_world_texture",
  "mashup",
  "none",
];

// Rows: the open project; columns: the choice, in the order of CHOICES.
// prettier-ignore
const TABLE: [string, Project | null, string[]][] = [
  ["no project", null, [...CHOICES.slice(0, 11), "∅"]],
  ["skin", projectOf("skin"), ["∅", "world_skin", "dynamic_world_skin", "texture_skin", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["world", projectOf("world"), ["world_skin", "∅", "=", "world_texture", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["dynamic_world", projectOf("dynamic_world"), ["dynamic_world_skin", "=", "∅", "dynamic_world_texture", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["texture", projectOf("texture"), ["texture_skin", "world_texture", "dynamic_world_texture", "∅", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["add_on", projectOf("add_on"), ["=", "=", "=", "=", "∅", "=", "=", "=", "=", "=", "=", "∅"]],
  ["world_skin", projectOf("world_skin"), ["world", "skin", "=", "mashup", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["dynamic_world_skin", projectOf("dynamic_world_skin"), ["dynamic_world", "=", "skin", "mashup", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["texture_skin", projectOf("texture_skin"), ["texture", "mashup", "mashup", "skin", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["world_texture", projectOf("world_texture"), ["mashup", "texture", "=", "world", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["dynamic_world_texture", projectOf("dynamic_world_texture"), ["mashup", "=", "texture", "dynamic_world", "=", "=", "=", "=", "=", "=", "mashup", "∅"]],
  ["mashup", projectOf("mashup"), ["world_texture", "texture_skin", "=", "world_skin", "=", "=", "=", "=", "=", "=", "∅", "∅"]],
  ["mashup of a dynamic world", projectOf("mashup", true), ["dynamic_world_texture", "=", "texture_skin", "dynamic_world_skin", "=", "=", "=", "=", "=", "=", "∅", "∅"]],
];

describe("composition", () => {
  it.each(TABLE)("choosing each type on %s", (_name, project, expected) => {
    expect(CHOICES.map((type) => choose(project, type))).toEqual(expected);
  });

  it("makes each new project of exactly the parts of its type", () => {
    for (const type of CHOICES.slice(0, 11)) {
      const project = projectOf(type);
      const derived = derivePackType(
        project.skinPack,
        project.worldPack,
        project.texturePack,
        project.dynamicWorldPack,
      );
      expect(type === "add_on" ? project.addonPack !== null && derived === "none" : derived === type).toBe(
        true,
      );
      expect(project.creationType).toBe("new");
    }
  });

  it("keeps the dynamic world when a mash-up is made of it", () => {
    const project = projectOf("dynamic_world");
    const plan = planComposition(project, "mashup");
    expect(plan).toEqual({ kind: "add", parts: ["skinPack", "texturePack"] });
    const next = applyPartChange(project, plan as Extract<typeof plan, { kind: "add" }>);
    expect(next.worldPack).toBeNull();
    expect(next.dynamicWorldPack).toBe(project.dynamicWorldPack);
  });

  it("gives every project parts of its own, sharing nothing with the defaults", () => {
    const first = projectOf("skin");
    const second = projectOf("skin");
    must(first.skinPack).texts[0].packName = "First";
    must(first.skinPack).manifest.header.version[0] = 9;
    expect(must(second.skinPack).texts[0].packName).toBe("");
    expect(must(second.skinPack).manifest.header.version).toEqual([1, 0, 0]);
    expect(DEFAULT_SKIN_PACK.texts[0].packName).toBe("");
    expect(Object.isFrozen(DEFAULT_SKIN_PACK.manifest.header.version)).toBe(true);
  });

  it("treats an absent part as present and only null as missing", () => {
    const project = projectOf("world");
    const withAbsentSkin = { ...project, skinPack: undefined } as unknown as Project;
    expect(planComposition(withAbsentSkin, "skin")).toEqual({ kind: "remove", part: "skinPack" });
  });

  it("copies the default partner art into the project", () => {
    const file = new File([new Uint8Array([1, 2, 3])], "defaultPartnerArt.jpg", { type: "image/jpeg" });
    const art = {
      url_blob_path: "blob:a",
      file,
      path: "/data/Assets/defaultPartnerArt.jpg",
      virtual_path: "v",
    };
    const copy = copyArt(art, () => "blob:b");
    expect(copy).not.toBe(art);
    expect(copy?.file).not.toBe(file);
    expect(copy).toMatchObject({ url_blob_path: "blob:b", path: art.path, virtual_path: "v" });
    must(copy).path = "/data/Projects/x/out/Marketing Art/partner.jpg";
    expect(art.path).toBe("/data/Assets/defaultPartnerArt.jpg");
  });
});

describe("getPackTypeFromAnalysis", () => {
  const analysis = (flags: Partial<PackAnalysis>) => flags as PackAnalysis;
  it.each<[Partial<PackAnalysis> | null, PackType]>([
    [null, "none"],
    [{ isAddonPack: true, isSkinPack: true, isWorldPack: true }, "add_on"],
    [{ isSkinPack: true, isTexturePack: true, isWorldPack: true }, "mashup"],
    [{ isSkinPack: true, isTexturePack: true }, "texture_skin"],
    [{ isDynamicWorldPack: true, isSkinPack: true }, "dynamic_world_skin"],
    [{ isDynamicWorldPack: true, isTexturePack: true }, "dynamic_world"],
    [{ isSkinPack: true, isWorldPack: true }, "world_skin"],
    [{ isWorldPack: true, isTexturePack: true }, "texture"],
    [{ isWorldPack: true }, "world"],
    [{}, "none"],
  ])("%j gives %s", (flags, expected) => {
    expect(getPackTypeFromAnalysis(flags && analysis(flags))).toBe(expected);
  });
});
