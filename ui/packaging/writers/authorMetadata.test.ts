import { describe, expect, it } from "vitest";
import { ProjectAuthorsSelectedType } from "@/model/enums";
import {
  createDefaultAddonPack,
  createDefaultSkinPack,
  createDefaultTexturePack,
  createDefaultWorldPack,
} from "@/model/defaults";
import type { Project } from "@/model/types";
import { combineAuthors, fixProjectMetadata } from "./authorMetadata";

const { MERGE, KEEP, OVERRIDE } = ProjectAuthorsSelectedType;

describe("combineAuthors", () => {
  it.each([
    [
      "MERGE folds case and drops empty names",
      ["Ann", "bob"],
      ["ANN", "Cid", ""],
      MERGE,
      ["Ann", "bob", "Cid"],
    ],
    ["KEEP takes the settings for an empty list", [], ["Cid"], KEEP, ["Cid"]],
    ["KEEP keeps a stored list", ["Ann"], ["Cid"], KEEP, ["Ann"]],
    ["KEEP keeps an empty list without settings names", [], [], KEEP, []],
    ["OVERRIDE takes the settings", ["Ann"], ["Cid"], OVERRIDE, ["Cid"]],
    ["an unknown rule overrides", ["Ann"], ["Cid"], "OTHER", ["Cid"]],
    ["OVERRIDE with no settings names keeps the creator's", ["Ann"], [], OVERRIDE, ["Ann"]],
    ["an unknown rule with no settings names keeps the creator's", ["Ann"], [], "OTHER", ["Ann"]],
    ...[MERGE, KEEP, OVERRIDE].map(
      (rule) =>
        [`${rule} gives a list-less manifest the settings`, undefined, ["Cid"], rule, ["Cid"]] as const,
    ),
  ] as [string, string[] | undefined, string[], string, string[]][])(
    "%s",
    (_name, stored, settings, rule, expected) => {
      expect(combineAuthors(stored, settings, rule)).toEqual(expected);
    },
  );
});

describe("fixProjectMetadata", () => {
  function projectWithParts(): Project {
    const world = createDefaultWorldPack();
    delete world.world.manifest.metadata;
    const texturePack = createDefaultTexturePack();
    delete texturePack.manifest.metadata;
    const skinPack = createDefaultSkinPack();
    delete skinPack.manifest.metadata;
    const addonPack = createDefaultAddonPack();
    addonPack.behaviorPack.manifest.metadata = { license: "MIT", url: "old", authors: ["Ann"] };
    return {
      uuid: "9b2f6a1e-3c4d-4e5f-8a9b-0c1d2e3f4a5b",
      packType: "mashup",
      worldPack: world,
      dynamicWorldPack: createDefaultWorldPack(),
      skinPack,
      texturePack,
      addonPack,
    } as unknown as Project;
  }

  it("sets authors and address where the rules say, keeping member positions", () => {
    const project = projectWithParts();
    const fixed = fixProjectMetadata(project, {
      projectMetadataAuthors: ["Cid"],
      projectMetadataAuthorsSelectedType: MERGE,
      projectMetadataUrl: "https://example.org",
    });

    expect(project.worldPack?.world.manifest.metadata).toBeUndefined();
    expect(project.skinPack?.manifest.metadata).toBeUndefined();
    expect(project.dynamicWorldPack?.world.manifest.metadata).toEqual({
      authors: ["Cid"],
      url: "https://example.org",
    });
    expect(JSON.stringify(project.texturePack?.manifest.metadata)).toBe(
      '{"authors":["Cid"],"url":"https://example.org"}',
    );
    expect(JSON.stringify(project.addonPack?.behaviorPack.manifest.metadata)).toBe(
      '{"license":"MIT","url":"https://example.org","authors":["Ann","Cid"],"product_type":"addon"}',
    );
    expect(fixed.texturePack).toBe(project.texturePack);
  });

  it("keeps the manifest's own address when the settings have none", () => {
    const project = projectWithParts();
    fixProjectMetadata(project, {
      projectMetadataAuthors: [],
      projectMetadataAuthorsSelectedType: OVERRIDE,
      projectMetadataUrl: "",
    });
    expect(project.addonPack?.behaviorPack.manifest.metadata).toMatchObject({ url: "old", authors: ["Ann"] });
    expect(project.texturePack?.manifest.metadata).toEqual({ authors: [], url: "" });
  });

  it("does nothing without a project", () => {
    const settings = {
      projectMetadataAuthors: ["Cid"],
      projectMetadataAuthorsSelectedType: MERGE,
      projectMetadataUrl: "",
    };
    expect(fixProjectMetadata(null, settings)).toBeNull();
  });
});
