import { describe, expect, it } from "vitest";
import { createDefaultAddonPack, createDefaultWorldPack } from "@/store/model/defaults";
import type { PackPart } from "@/store/model/types";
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

describe("normalizeMapPackManifests", () => {
  it.each([
    ["empty", "", "m"],
    ["equal", "same", "same"],
    ["module empty", "h", ""],
  ])("renews the world pair when the uuids are %s", async (_name, header, module) => {
    const group = createDefaultWorldPack();
    group.world.manifest.header.uuid = header;
    group.world.manifest.modules[0].uuid = module;
    const { uuids } = counter();
    await normalizeMapPackManifests(group, uuids);
    expect(group.world.manifest.header.uuid).toBe("uuid-1");
    expect(group.world.manifest.modules[0].uuid).toBe("uuid-2");
  });

  it("keeps a distinct world pair and normalises the world versions", async () => {
    const group = createDefaultWorldPack();
    const manifest = group.world.manifest;
    manifest.header.uuid = "h";
    manifest.modules[0].uuid = "m";
    Object.assign(manifest.header, { version: "1.2.0", base_game_version: "1,21,0-beta" });
    await normalizeMapPackManifests(group, counter().uuids);
    expect(manifest.header).toMatchObject({ uuid: "h", version: [1, 2, 0], base_game_version: [1, 21, 0] });
    expect(manifest.header.lock_template_options).toBe(true);
    expect(manifest.modules[0].uuid).toBe("m");
  });

  it("links the packs through their first dependency and keeps the uuids on a second run", async () => {
    const addon = createDefaultAddonPack();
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
      { uuid: "uuid-3", version: [1, 0, 0] },
      { uuid: "other", version: [1, 0, 0] },
    ]);
    expect(resource.dependencies).toEqual([{ uuid: "uuid-1", version: [2, 0, 1] }]);

    const before = structuredClone(addon);
    await normalizeMapPackManifests(addon, uuids);
    expect(addon).toEqual(before);
  });

  it("adds no dependency to a lone behaviour pack", async () => {
    const addon: { behaviorPack: PackPart } = { behaviorPack: createDefaultAddonPack().behaviorPack };
    await normalizeMapPackManifests(addon, counter().uuids);
    expect(addon.behaviorPack.manifest.dependencies).toEqual([]);
    expect(addon.behaviorPack.manifest.header.uuid).toBe("uuid-1");
  });
});
