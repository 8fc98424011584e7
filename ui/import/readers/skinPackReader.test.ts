import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RunError } from "@/lib/error/RunError";
import { LogManager } from "@/lib/log/LogManager";
import type { PackAnalysis } from "@/model/analysis";
import * as uuidService from "@/lib/uuid";
import { must } from "@/test/must";
import { importSkinPack } from "./skinPackReader";
import { archiveOf } from "../testArchive";

beforeEach(() => {
  vi.spyOn(uuidService, "getUUIDs").mockResolvedValue(["u0", "u1"]);
  vi.spyOn(LogManager, "error").mockResolvedValue();
});
afterEach(() => vi.restoreAllMocks());

const paths: PackAnalysis["skinPackPaths"] = {
  skinFiles: ["Content/skin_pack/steve.png"],
  textFiles: ["Content/skin_pack/texts/en_US.lang"],
  manifest: "Content/skin_pack/manifest.json",
  text_json: "",
  skins_json: "Content/skin_pack/skins.json",
};

const skinsJson = JSON.stringify({
  serialize_name: "Pack",
  localization_name: "Pack",
  skins: [{ localization_name: "steve", geometry: "g", texture: "steve.png", type: "free" }],
});

describe("importSkinPack", () => {
  it("reads manifest, skins.json and texts, completing only the first module", async () => {
    const archive = await archiveOf({
      "Content/skin_pack/manifest.json": JSON.stringify({
        header: { version: [1, 0, 0] },
        modules: [{ type: "skin_pack" }, { type: "skin_pack" }],
      }),
      "Content/skin_pack/skins.json": skinsJson,
      "Content/skin_pack/texts/en_US.lang": "skinpack.Pack=My Skins\nskin.Pack.steve=Steve",
    });
    const pack = await importSkinPack(archive, paths, null, "/d/skins.zip");
    expect(Object.keys(pack)).toEqual([
      "manifest",
      "skinsJSON",
      "skinResolution",
      "texts",
      "skinList",
      "defaultLangIndex",
      "importType",
    ]);
    expect(pack.manifest.header).toEqual({ version: [1, 0, 0], uuid: "u0", name: "pack.name" });
    expect(pack.manifest.modules.map((module) => module.uuid)).toEqual(["u1", undefined]);
    expect(pack.skinsJSON.skins).toHaveLength(1);
    expect(pack.texts[0]).toMatchObject({ packName: "My Skins", translations: [{ key: "skin.Pack.steve" }] });
    expect(pack).toMatchObject({ skinResolution: "64x64", skinList: [], importType: "FILE" });
  });

  it.each([
    [{ geometry: "g", texture: "a.png", type: "free" }, "skin 1 has no localization_name"],
    [{ localization_name: "a", texture: "a.png", type: "gift" }, 'skin 1 has the unknown type "gift"'],
    [{ localization_name: "a", type: "paid" }, "skin 1 has no texture"],
  ])("refuses skins.json with the entry %j, naming the file", async (entry, message) => {
    const archive = await archiveOf({
      "Content/skin_pack/manifest.json": JSON.stringify({ header: {}, modules: [] }),
      "Content/skin_pack/skins.json": JSON.stringify({ skins: [entry] }),
    });
    const error = await importSkinPack(archive, paths, null, "/d/skins.zip").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RunError);
    expect((error as RunError).message).toBe(`Content/skin_pack/skins.json: ${message}`);
  });

  it("uses the skin fallback manifest when the manifest is unreadable", async () => {
    const archive = await archiveOf({
      "Content/skin_pack/manifest.json": "{",
      "Content/skin_pack/skins.json": skinsJson,
    });
    const pack = must(await importSkinPack(archive, paths, null, "/d/skins.zip"));
    expect(pack.manifest).toEqual({
      format_version: 1,
      header: { name: "Default Skin Pack", uuid: "u0", version: [1, 0, 0] },
      modules: [{ version: [1, 0, 0], type: "skin_pack", uuid: "u1" }],
      metadata: {},
    });
  });

  it.each([
    ["no skins.json", {}],
    ["an unreadable skins.json", { "Content/skin_pack/skins.json": "not json" }],
    ["an empty skin list", { "Content/skin_pack/skins.json": '{"skins": []}' }],
    ["no skin list", { "Content/skin_pack/skins.json": '{"serialize_name": "x"}' }],
  ])("fails with %s", async (_case, entries) => {
    const read = importSkinPack(await archiveOf(entries), paths, null, "/d/skins.zip");
    await expect(read).rejects.toThrow(new RunError("No skins found in pack"));
  });

  it("names the pack by the line of its skins.json localization_name", async () => {
    const archive = await archiveOf({
      "Content/skin_pack/manifest.json": JSON.stringify({ header: {}, modules: [] }),
      "Content/skin_pack/skins.json": JSON.stringify({
        localization_name: "MondayHP",
        skins: [{ localization_name: "Anon_1", geometry: "g", texture: "a.png", type: "free" }],
      }),
      "Content/skin_pack/texts/en_US.lang":
        "skinpack.MondayHP=MyGO!!!!! & Ave Mujica & GBC\nskinpack.MondayHP.by=MondayHP\n",
    });
    const pack = await importSkinPack(archive, paths, null, "/d/skins.zip");
    expect(pack.texts.map((text) => text.packName)).toEqual(["MyGO!!!!! & Ave Mujica & GBC"]);
  });
});
