import { describe, expect, it } from "vitest";
import { ImportType, PackType } from "./enums";
import { must } from "@/test/must";
import { buildNewProject } from "./composition";
import { createDefaultAddonPack } from "./defaults";
import { applyDefaultValues, isPackLoaded, withPack } from "./packForms";
import type { PackPart, Project } from "./types";
import { formatVersionText, newestGameVersion, parseVersionText } from "./versions";

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const NEWEST = [1, 21, 50];

function worldProject(engine: number[], packs: { rp?: number[]; bp?: number[] } = {}): Project {
  const project = buildNewProject({ type: PackType.WORLD, uuid: UUID, now: 0, partnerArt: null });
  const pack = must(project.worldPack);
  pack.world.manifest.header.base_game_version = engine;
  const { behaviorPack, resourcePack } = createDefaultAddonPack();
  if (packs.rp)
    pack.resourcePack = {
      ...resourcePack,
      manifest: {
        ...resourcePack.manifest,
        header: { ...resourcePack.manifest.header, min_engine_version: packs.rp },
      },
    };
  if (packs.bp)
    pack.behaviorPack = {
      ...behaviorPack,
      manifest: {
        ...behaviorPack.manifest,
        header: { ...behaviorPack.manifest.header, min_engine_version: packs.bp },
      },
    };
  return project;
}

describe("isPackLoaded", () => {
  const part = (importType: PackPart["importType"], file: File | null) => ({ importType, file }) as PackPart;
  it.each([
    ["a folder import without a file", part(ImportType.FOLDER, null), true],
    ["a file import with its file", part(ImportType.FILE, new File(["x"], "w.mcworld")), true],
    ["a file import without its file", part(ImportType.FILE, null), false],
    ["a part made here, even with a file", part(ImportType.UNKNOWN, new File(["x"], "w")), false],
    ["no part", undefined, false],
  ])("%s", (_, value, expected) => {
    expect(isPackLoaded(value)).toBe(expected);
  });
});

describe("version text", () => {
  it("shows lists dotted and keeps non-numbers as empty pieces", () => {
    expect(formatVersionText([1, 21, 0])).toBe("1.21.0");
    expect(formatVersionText([1, Number.NaN, 3])).toBe("1..3");
    expect(formatVersionText([1, null, 3])).toBe("1..3");
    expect(formatVersionText([])).toBe("");
  });

  it("reads each piece as an integer, a trailing dot giving a non-number that JSON writes as null", () => {
    const parsed = parseVersionText("1.2.");
    expect(parsed.slice(0, 2)).toEqual([1, 2]);
    expect(parsed[2]).toBeNaN();
    expect(JSON.stringify(parsed)).toBe("[1,2,null]");
  });

  it("takes the first game version as the newest, none for an empty list", () => {
    expect(
      newestGameVersion([
        { value: "1.21.50", label: "1.21.50" },
        { value: "1.20", label: "1.20" },
      ]),
    ).toEqual(NEWEST);
    expect(newestGameVersion([])).toBeUndefined();
  });
});

describe("applyDefaultValues", () => {
  it.each([
    [[1, 16, 0], NEWEST],
    [[1, 0, 0], NEWEST],
    [
      [1, 16, 1],
      [1, 16, 1],
    ],
    [
      [1, 17, 0],
      [1, 17, 0],
    ],
    [
      [1, 16, 100],
      [1, 16, 100],
    ],
    [
      [1, 16],
      [1, 16],
    ],
  ])("the world on %j ends on %j", (engine, expected) => {
    const project = worldProject(engine);
    const fields = applyDefaultValues(project, NEWEST);
    expect(fields.world?.manifest.header.base_game_version).toEqual(expected);
    // The project in the store is not changed behind its back.
    expect(project.worldPack?.world.manifest.header.base_game_version).toEqual(engine);
  });

  it("raises outdated pack engine versions and leaves current ones", () => {
    const fields = applyDefaultValues(worldProject([1, 20, 0], { rp: [1, 12, 0], bp: [1, 19, 0] }), NEWEST);
    expect(fields.resourcePack?.manifest.header.min_engine_version).toEqual(NEWEST);
    expect(fields.behaviorPack?.manifest.header.min_engine_version).toEqual([1, 19, 0]);
    expect(fields.world?.manifest.header.base_game_version).toEqual([1, 20, 0]);
  });

  it("changes nothing without a newest version", () => {
    expect(applyDefaultValues(worldProject([1, 16, 0]), undefined)).toEqual({});
  });

  it("gives a default world on the newest version to a part without one, from the dynamic world when there is no world pack", () => {
    const project = buildNewProject({ type: PackType.DYNAMIC_WORLD, uuid: UUID, now: 0, partnerArt: null });
    project.dynamicWorldPack = {} as Project["dynamicWorldPack"];
    const fields = applyDefaultValues(project, NEWEST);
    expect(Object.keys(fields)).toEqual(["world"]);
    expect(fields.world).toMatchObject({
      file: null,
      filePath: "",
      defaultLangIndex: 0,
      importType: "UNKNOWN",
      manifest: {
        format_version: 2,
        header: {
          name: "pack.name",
          description: "pack.description",
          version: [1, 0, 0],
          uuid: "",
          lock_template_options: true,
          base_game_version: NEWEST,
        },
        modules: [{ type: "world_template", uuid: "", version: [1, 0, 0] }],
        metadata: {},
      },
    });
  });
});

describe("withPack", () => {
  it("replaces a part of the kind's container and leaves a missing part missing", () => {
    const project = buildNewProject({ type: PackType.ADD_ON, uuid: UUID, now: 0, partnerArt: null });
    const renamed = withPack(project, "ADDON", "behaviorPack", (part) => ({ ...part, filePath: "x" }));
    expect(renamed.addonPack?.behaviorPack.filePath).toBe("x");
    expect(renamed.addonPack?.resourcePack).toBe(project.addonPack?.resourcePack);
    const world = buildNewProject({ type: PackType.WORLD, uuid: UUID, now: 0, partnerArt: null });
    expect(withPack(world, "WORLD", "behaviorPack", (part) => part)).toBe(world);
  });
});
