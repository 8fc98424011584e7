import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LogManager } from "@/lib/log/LogManager";
import { ZipArchive } from "@/lib/zip";
import type { AnalysisPackPaths } from "@/store/model/analysis";
import { connectStoreShell } from "@/store/ports";
import * as uuidService from "@/store/services/uuid";
import { fakeShell } from "@/store/testing/fakeShell";
import { must } from "@/store/testing/must";
import { getPackFile } from "./packFile";
import { importBehaviorPack, importResourcePack, importWorldPack, type WorldPackPaths } from "./packReaders";
import { archiveOf } from "./testArchive";

let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.spyOn(uuidService, "getUUIDs").mockResolvedValue(["u0", "u1"]);
  errors = vi.spyOn(LogManager, "error").mockResolvedValue();
  vi.spyOn(LogManager, "info").mockResolvedValue();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

const BP = "Content/behavior_packs/MyBP/";

function bpPaths(overrides: Partial<AnalysisPackPaths> = {}): AnalysisPackPaths {
  return {
    textFiles: [`${BP}texts/en_US.lang`],
    langJson: "",
    path: BP,
    folderName: "MyBP",
    packIcon: null,
    manifest: `${BP}manifest.json`,
    ...overrides,
  };
}

async function entriesOf(file: File | null): Promise<Record<string, string>> {
  const archive = ZipArchive.open(new Uint8Array(await must(file).arrayBuffer()));
  return Object.fromEntries(archive.names.map((name) => [name, archive.readText(name) ?? ""]));
}

const manifestText = JSON.stringify({
  format_version: 1,
  header: { name: "BP", uuid: "", version: [1, 0, 0] },
  modules: [{ type: "data" }, { type: "script" }],
});

describe("part readers from an archive", () => {
  it("re-adds the stripped prefix, completes the manifest and packs the part", async () => {
    const archive = await archiveOf({
      "Top/": "",
      [`Top/${BP}`]: "",
      [`Top/${BP}manifest.json`]: manifestText,
      [`Top/${BP}texts/en_US.lang`]: "pack.name=Behaviour\nitem.a=A",
    });
    const result = await importBehaviorPack(archive, bpPaths(), "Top/", "/d/pack.zip");

    expect(result.error).toBe(false);
    const part = must(result.response);
    expect(Object.keys(part)).toEqual([
      "manifest",
      "texts",
      "file",
      "filePath",
      "importType",
      "defaultLangIndex",
      "folderName",
    ]);
    expect(part.manifest.header).toMatchObject({ uuid: "u0", description: "pack.description" });
    expect(part.manifest.modules.map((module) => module.uuid)).toEqual(["u1", "u1"]);
    expect(part.texts[0]).toMatchObject({ packTextLanguage: "en_US.lang", packName: "Behaviour" });
    expect(part).toMatchObject({ importType: "FILE", filePath: BP, folderName: "MyBP" });
    // Entries with the prefix begin with the part path only once the prefix is back.
    expect(await entriesOf(part.file)).toEqual({});
  });

  it("packs the entries below the part path without it", async () => {
    const archive = await archiveOf({
      [BP]: "",
      [`${BP}manifest.json`]: manifestText,
      [`${BP}scripts/`]: "",
      [`${BP}scripts/main.js`]: "run()",
      "Content/resource_packs/RP/manifest.json": "{}",
    });
    const result = await importBehaviorPack(archive, bpPaths(), null, "/d/pack.zip");
    const file = must(must(result.response).file);
    expect([file.name, file.type]).toEqual(["pack.zip", "application/zip"]);
    expect(await entriesOf(file)).toEqual({
      "manifest.json": manifestText,
      "scripts/": "",
      "scripts/main.js": "run()",
    });
  });

  it("stands in the fallback manifest for a missing or malformed one and goes on", async () => {
    const archive = await archiveOf({ [`${BP}manifest.json`]: '{"header": {}}' });
    for (const paths of [bpPaths(), bpPaths({ manifest: `${BP}missing.json` })]) {
      const part = must((await importBehaviorPack(archive, paths, null, "/d/x.zip")).response);
      expect(part.manifest).toMatchObject({
        format_version: 2,
        header: { name: "pack.name", uuid: "u0", min_engine_version: [1, 20, 0] },
        modules: [{ type: "data", uuid: "u1", version: [1, 0, 0] }],
        dependencies: [],
        metadata: {},
      });
      expect(part.texts).toEqual([]);
    }
    expect(errors).toHaveBeenCalledWith(
      "[importing] [extractBehaviorManifest] → Error importing behavior pack manifest",
      expect.objectContaining({ message: `Manifest file not found: ${BP}missing.json` }),
    );
  });

  it("leaves a resource pack at format version 2 and names it after its folder", async () => {
    const RP = "Content/resource_packs/RP/";
    const archive = await archiveOf({ [`${RP}manifest.json`]: manifestText.replace("data", "resources") });
    const paths = bpPaths({ path: RP, manifest: `${RP}manifest.json`, folderName: "", textFiles: [] });
    const part = must((await importResourcePack(archive, paths, null, "/d/x.zip")).response);
    expect(part.manifest.format_version).toBe(2);
    expect(part.packName).toBe("DefaultTexturePack");
  });

  it("keeps a world's own packs out of its pack.zip, and a path without '/' takes in siblings", async () => {
    const archive = await archiveOf({
      "Content/world_template/manifest.json": "{}",
      "Content/world_template/db/CURRENT": "c",
      "Content/world_template/behavior_packs/bp/manifest.json": "{}",
      "Content/world_template/resource_packs/rp/manifest.json": "{}",
      "Content/world_template_extra/x.txt": "x",
    });
    const world: WorldPackPaths = {
      textFiles: [],
      manifest: "Content/world_template/manifest.json",
      textJson: "",
      world_icon: null,
      world_behavior_packs_json: "",
      world_resource_packs_json: "",
      path: "Content/world_template/",
    };
    const part = must((await importWorldPack(archive, world, null, "/d/w.zip")).response);
    expect(Object.keys(await entriesOf(part.file))).toEqual(["manifest.json", "db/CURRENT"]);
    expect(part.manifest.header).toMatchObject({
      base_game_version: [1, 20, 0],
      lock_template_options: true,
    });

    const loose = await getPackFile(archive, "Content/world_template", [
      "resource_packs/",
      "behavior_packs/",
    ]);
    expect(Object.keys(await entriesOf(loose))).toContain("_extra/x.txt");
  });
});

describe("part readers from a folder", () => {
  it("reads from disk and packs nothing", async () => {
    const shell = fakeShell();
    shell.files
      .file(`/packs/MyAddon/${BP}manifest.json`, `\uFEFF${manifestText}`)
      .file(`/packs/MyAddon/${BP}texts/en_US.lang`, "pack.name=From disk");
    connectStoreShell(shell);
    const result = await importBehaviorPack(null, bpPaths(), null, "/packs/MyAddon");
    const part = must(result.response);
    expect(part).toMatchObject({ file: null, importType: "FOLDER" });
    expect(part.manifest.header.name).toBe("BP");
    expect(part.texts[0].packName).toBe("From disk");
  });
});
