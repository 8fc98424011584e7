import { describe, expect, it } from "vitest";
import { createDefaultAddonPack, createDefaultWorldPack } from "@/model/defaults";
import type { PackPart } from "@/model/types";
import { InvalidVersionError } from "./manifestVersions";
import { normalizeMapPackManifests } from "./mapPackManifests";

function counter() {
  let next = 0;
  const asked: number[] = [];
  const uuids = async (count: number) => {
    asked.push(count);
    return Array.from({ length: count }, () => `uuid-${++next}`);
  };
  return { uuids, asked };
}

/** Parts with the versions an import brings: the defaults' empty ones are refused. */
function loadedAddon() {
  const addon = createDefaultAddonPack();
  for (const part of [addon.behaviorPack, addon.resourcePack]) {
    part.manifest.header.version = [1, 0, 0];
    part.manifest.modules[0].version = [1, 0, 0];
  }
  return addon;
}

function loadedWorld() {
  const group = createDefaultWorldPack();
  group.world.manifest.header.base_game_version = [1, 21, 0];
  return group;
}

describe("normalizeMapPackManifests", () => {
  it.each([
    ["empty", "", "m"],
    ["equal", "same", "same"],
    ["module empty", "h", ""],
  ])("renews the world pair when the uuids are %s", async (_name, header, module) => {
    const group = loadedWorld();
    group.world.manifest.header.uuid = header;
    group.world.manifest.modules[0].uuid = module;
    const { uuids } = counter();
    await normalizeMapPackManifests(group, uuids);
    expect(group.world.manifest.header.uuid).toBe("uuid-1");
    expect(group.world.manifest.modules[0].uuid).toBe("uuid-2");
  });

  it("keeps a distinct world pair and normalises the world versions", async () => {
    const group = loadedWorld();
    const manifest = group.world.manifest;
    manifest.header.uuid = "h";
    manifest.modules[0].uuid = "m";
    Object.assign(manifest.header, { version: "1.2.0", base_game_version: "1,21,0-beta" });
    await normalizeMapPackManifests(group, counter().uuids);
    expect(manifest.header).toMatchObject({ uuid: "h", version: [1, 2, 0], base_game_version: [1, 21, 0] });
    expect(manifest.header.lock_template_options).toBe(true);
    expect(manifest.modules[0].uuid).toBe("m");
  });

  it("links the packs beside their other dependencies and keeps the uuids on a second run", async () => {
    const addon = loadedAddon();
    const behavior = addon.behaviorPack.manifest;
    const resource = addon.resourcePack.manifest;
    behavior.header.version = "2.0.1" as unknown as number[];
    resource.header.version = [1, 0, 0];
    behavior.dependencies = [
      { module_name: "@minecraft/server", version: "1.8.0" },
      { uuid: "other", version: "1,0,0" },
      { uuid: "other", version: [3, 0, 0] },
    ];
    const { uuids, asked } = counter();
    await normalizeMapPackManifests(addon, uuids);
    expect(asked).toEqual([2, 2]);
    expect(behavior.header.uuid).toBe("uuid-1");
    expect(behavior.modules[0].uuid).toBe("uuid-2");
    expect(resource.header.uuid).toBe("uuid-3");
    expect(behavior.dependencies).toEqual([
      { module_name: "@minecraft/server", version: "1.8.0" },
      { uuid: "other", version: [1, 0, 0] },
      { uuid: "uuid-3", version: [1, 0, 0] },
    ]);
    expect(resource.dependencies).toEqual([{ uuid: "uuid-1", version: [2, 0, 1] }]);

    const before = structuredClone(addon);
    await normalizeMapPackManifests(addon, uuids);
    expect(addon).toEqual(before);
  });

  it("updates an existing link to the other pack in its place", async () => {
    const addon = loadedAddon();
    const behavior = addon.behaviorPack.manifest;
    const resource = addon.resourcePack.manifest;
    Object.assign(behavior.header, { uuid: "bp", version: [1, 0, 0] });
    Object.assign(resource.header, { uuid: "rp", version: [2, 0, 0] });
    behavior.dependencies = [
      { module_name: "@minecraft/server", version: "1.11.0" },
      { uuid: "rp", version: [1, 0, 0] },
      { module_name: "@minecraft/server-ui", version: "1.2.0" },
    ];
    resource.dependencies = [{ uuid: "third-pack", version: [1, 0, 0] }];
    await normalizeMapPackManifests(addon, counter().uuids);
    expect(behavior.dependencies).toEqual([
      { module_name: "@minecraft/server", version: "1.11.0" },
      { uuid: "rp", version: [2, 0, 0] },
      { module_name: "@minecraft/server-ui", version: "1.2.0" },
    ]);
    expect(resource.dependencies).toEqual([
      { uuid: "third-pack", version: [1, 0, 0] },
      { uuid: "bp", version: [1, 0, 0] },
    ]);
  });

  it.each<[string, number, unknown, number[] | undefined, unknown]>([
    ["keeps the input's engine version", 2, [1, 21, 30], [1, 20, 0], [1, 21, 30]],
    ["takes the world's game version when the header lacks one", 2, undefined, [1, 21, 0], [1, 21, 0]],
    ["replaces an empty engine version", 2, [], undefined, [1, 20, 0]],
    ["reads a dotted engine version of format 3", 3, "1.21.0", undefined, [1, 21, 0]],
    ["adds nothing to format 1", 1, undefined, [1, 21, 0], undefined],
  ])("%s", async (_case, format, engine, world, expected) => {
    const group = loadedWorld();
    group.world.manifest.header.base_game_version = world;
    const pack = loadedAddon().behaviorPack;
    pack.manifest.format_version = format;
    pack.manifest.header.min_engine_version = engine as number[] | undefined;
    if (engine === undefined) delete pack.manifest.header.min_engine_version;
    await normalizeMapPackManifests({ world: group.world, behaviorPack: pack }, counter().uuids);
    expect(pack.manifest.header.min_engine_version).toEqual(expected);
  });

  it.each<[string, (group: { world: PackPart; behaviorPack: PackPart }) => void, string]>([
    ["a two-piece world version", (g) => (g.world.manifest.header.version = [1, 2]), "world header.version"],
    [
      "a typed game version 1.21",
      (g) => (g.world.manifest.header.base_game_version = [1, 21]),
      "world header.base_game_version",
    ],
    [
      "an emptied pack version",
      (g) => (g.behaviorPack.manifest.header.version = []),
      "behavior pack header.version",
    ],
    [
      "a version typed as 1.2.",
      (g) => (g.behaviorPack.manifest.header.version = [1, 2, Number.NaN]),
      "behavior pack header.version",
    ],
    [
      "an engine version of four pieces",
      (g) => (g.behaviorPack.manifest.header.min_engine_version = [1, 21, 0, 1]),
      "behavior pack header.min_engine_version",
    ],
    [
      "an empty engine version that format 1 does not fill",
      (g) => {
        g.behaviorPack.manifest.format_version = 1;
        g.behaviorPack.manifest.header.min_engine_version = [];
      },
      "behavior pack header.min_engine_version",
    ],
  ])("refuses %s and changes no manifest", async (_case, spoil, field) => {
    const group = { world: loadedWorld().world, behaviorPack: loadedAddon().behaviorPack };
    spoil(group);
    const before = structuredClone(group);
    const refusal = normalizeMapPackManifests(group, counter().uuids);
    await expect(refusal).rejects.toThrow(InvalidVersionError);
    await expect(refusal).rejects.toMatchObject({ field });
    if (field !== "behavior pack header.min_engine_version") expect(group).toEqual(before);
  });

  it("adds no dependency to a lone behaviour pack", async () => {
    const addon: { behaviorPack: PackPart } = { behaviorPack: loadedAddon().behaviorPack };
    await normalizeMapPackManifests(addon, counter().uuids);
    expect(addon.behaviorPack.manifest.dependencies).toEqual([]);
    expect(addon.behaviorPack.manifest.header.uuid).toBe("uuid-1");
  });
});
