import { describe, expect, it } from "vitest";
import { completeManifest, completeSkinManifest, fallbackManifest } from "./manifests";

const uuids = { header: "u0", module: "u1" };

describe("completeManifest", () => {
  it("fills the header and gives every module without uuid the same one", () => {
    const text = JSON.stringify({
      format_version: 2,
      header: { name: "", version: [1, 2, 3] },
      modules: [{ type: "data" }, { type: "script", uuid: "kept" }, { type: "data", uuid: "" }],
      extra: { kept: true },
    });
    const manifest = completeManifest(text, uuids);
    expect(manifest.header).toEqual({
      name: "pack.name",
      description: "pack.description",
      uuid: "u0",
      version: [1, 2, 3],
    });
    expect(manifest.modules.map((module) => module.uuid)).toEqual(["u1", "kept", "u1"]);
    expect(manifest.extra).toEqual({ kept: true });
  });

  it.each([["not json"], ["[]"], ['{"modules": []}'], ['{"header": {}}'], ['{"header": [], "modules": []}']])(
    "refuses %s",
    (text) => expect(() => completeManifest(text, uuids)).toThrow(),
  );
});

describe("completeSkinManifest", () => {
  it("completes only the first module and never the description", () => {
    const text = JSON.stringify({ header: {}, modules: [{ type: "skin_pack" }, { type: "skin_pack" }] });
    const manifest = completeSkinManifest(text, uuids);
    expect(manifest.header).toEqual({ uuid: "u0", name: "pack.name" });
    expect(manifest.modules.map((module) => module.uuid)).toEqual(["u1", undefined]);
  });
});

describe("fallbackManifest", () => {
  it("gives each part its own module type and keys", () => {
    expect(fallbackManifest("resource", uuids)).toEqual({
      format_version: 2,
      header: {
        name: "pack.name",
        description: "pack.description",
        uuid: "u0",
        version: [1, 0, 0],
        min_engine_version: [1, 20, 0],
      },
      modules: [{ type: "resources", uuid: "u1", version: [1, 0, 0] }],
      dependencies: [],
      metadata: {},
      capabilities: [],
    });
    const dynamic = fallbackManifest("dynamicWorld", uuids);
    expect(dynamic.header).toMatchObject({ base_game_version: [1, 20, 0], lock_template_options: true });
    expect(dynamic.header.allow_random_seed).toBe(true);
    expect(fallbackManifest("world", uuids).header).not.toHaveProperty("allow_random_seed");
    expect(fallbackManifest("behavior", uuids).modules[0].type).toBe("data");
  });
});
