import type { InvokeArgs } from "@/ipc/core";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RunError } from "@/lib/error/RunError";
import { LogManager } from "@/lib/log/LogManager";
import { ZipArchive } from "@/lib/zip";
import type { AnalysisPackPaths } from "@/model/analysis";
import { connectStoreShell } from "@/lib/ports";
import * as uuidService from "@/lib/uuid";
import { fakeShell } from "@/lib/testing/fakeShell";
import { must } from "@/test/must";
import { getPackFile } from "./packFile";
import { importBehaviorPack, importResourcePack, importWorldPack, type WorldPackPaths } from "./packReaders";
import type { PackPart } from "@/model/types";
import { NativeArchive } from "../nativeArchive";
import { archiveInvoker, archiveOf, packedPart, zipOf } from "../testArchive";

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

/** The entries of the part's "pack.zip" as the native side packs it. */
function entriesOf(source: NativeArchive, part: PackPart["file"]): Record<string, string> {
  if (!part || part instanceof Blob) throw new Error("no archive part");
  const archive = ZipArchive.open(packedPart(source, part));
  return Object.fromEntries(archive.names.map((name) => [name, archive.readText(name) ?? ""]));
}

const manifestText = JSON.stringify({
  format_version: 1,
  header: { name: "BP", uuid: "", version: [1, 0, 0] },
  modules: [{ type: "data" }, { type: "script" }],
});

describe("part readers from an archive", () => {
  it("fetches only the name lines of every language file, in one answer, and keeps none of them", async () => {
    const otherLines = Array.from({ length: 2000 }, (_, line) => `item.thing_${line}.name=Thing\r\n`).join(
      "",
    );
    const entries = {
      [`${BP}manifest.json`]: manifestText,
      [`${BP}texts/en_US.lang`]: `## names\r\n${otherLines}pack.name=Behaviour\r\npack.description=`,
      [`${BP}texts/fr_FR.lang`]: "pack.name=Comportement",
      [`${BP}texts/es_ES.lang`]: `${otherLines}pack.name=Comportamiento\n`,
    };
    const bytes = zipOf(entries);
    const asked: Record<string, unknown>[] = [];
    const answered: unknown[] = [];
    const invoker = archiveInvoker({ "/d/pack.zip": bytes });
    const archive = await NativeArchive.open("/d/pack.zip", async <T>(command: string, args: InvokeArgs) => {
      const answer = await invoker<T>(command, args);
      if (command === "read_archive_texts") {
        asked.push(args);
        answered.push(answer);
      }
      return answer;
    });
    const textFiles = ["en_US", "fr_FR", "es_ES"].map((language) => `${BP}texts/${language}.lang`);
    const part = must(await importBehaviorPack(archive, bpPaths({ textFiles }), null, "/d/pack.zip"));

    expect(part.texts.map((text) => text.packName)).toEqual(["Behaviour", "Comportement", "Comportamiento"]);
    // Thirty language files of thousands of lines, handed over whole, held the page's thread for a second.
    const langCalls = asked.filter((args) => (args.names as string[]).some((name) => name.endsWith(".lang")));
    expect(langCalls).toEqual([
      { path: "/d/pack.zip", names: textFiles, linesWith: ["pack.name", "pack.description"] },
    ]);
    expect(JSON.stringify(answered.at(-1)).length).toBeLessThan(300);
    // Read again, a language file is fetched again: none is held in the page.
    await archive.readText(textFiles[0], { keep: false });
    expect(asked.at(-1)?.names).toEqual([textFiles[0]]);
  });

  it("re-adds the stripped prefix, completes the manifest and packs the part", async () => {
    const archive = await archiveOf({
      "Top/": "",
      [`Top/${BP}`]: "",
      [`Top/${BP}manifest.json`]: manifestText,
      [`Top/${BP}texts/en_US.lang`]: "pack.name=Behaviour\nitem.a=A",
    });
    const part = await importBehaviorPack(archive, bpPaths(), "Top/", "/d/pack.zip");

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
    expect(entriesOf(archive, part.file)).toEqual({});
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
    const file = must(result.file);
    // Only where the part lies travels with the project; its bytes stay on disk.
    expect(file).toEqual({ archivePath: archive.path, partPath: BP, exclusions: [] });
    expect(entriesOf(archive, file)).toEqual({
      "manifest.json": manifestText,
      "scripts/": "",
      "scripts/main.js": "run()",
    });
  });

  it.each([
    ["no module list", '{"header": {}}', "no header or no module list"],
    ["capabilities that are no list", '{"header": {}, "modules": [], "capabilities": "pbr"}', "capabilities"],
    ["a module that is no record", '{"header": {}, "modules": ["data"]}', "module"],
  ])("refuses a manifest with %s, naming the file", async (_case, text, message) => {
    const archive = await archiveOf({ [`${BP}manifest.json`]: text });
    const error = await importBehaviorPack(archive, bpPaths(), null, "/d/x.zip").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RunError);
    expect((error as RunError).message).toContain(`${BP}manifest.json: `);
    expect((error as RunError).message).toContain(message);
  });

  it("reads dotted versions as numbers and keeps script module versions as written", async () => {
    const text = JSON.stringify({
      format_version: 3,
      header: { name: "S", uuid: "h", version: "1.2.3", min_engine_version: "1.21.0" },
      modules: [{ type: "script", uuid: "m", version: "1.0.0" }],
      dependencies: [{ module_name: "@minecraft/server", version: "1.12.0-beta" }],
    });
    const part = must(
      await importBehaviorPack(
        await archiveOf({ [`${BP}manifest.json`]: text }),
        bpPaths(),
        null,
        "/d/x.zip",
      ),
    );
    expect(part.manifest.header).toMatchObject({ version: [1, 2, 3], min_engine_version: [1, 21, 0] });
    expect(part.manifest.modules[0].version).toEqual([1, 0, 0]);
    expect(part.manifest.dependencies).toEqual([
      { module_name: "@minecraft/server", version: "1.12.0-beta" },
    ]);
  });

  it("stands in the fallback manifest for a missing one and goes on", async () => {
    const archive = await archiveOf({});
    for (const paths of [bpPaths({ manifest: `${BP}missing.json` })]) {
      const part = await importBehaviorPack(archive, paths, null, "/d/x.zip");
      expect(part.manifest).toMatchObject({
        format_version: 2,
        header: { name: "pack.name", uuid: "u0", min_engine_version: [1, 20, 0] },
        modules: [{ type: "data", uuid: "u1", version: [1, 0, 0] }],
        dependencies: [],
        metadata: {},
      });
      expect(part.texts).toEqual([]);
    }
    // A designed fallback, not a failure: told at info level, no error line.
    expect(errors).not.toHaveBeenCalled();
    expect(LogManager.info).toHaveBeenCalledWith(
      `Manifest file not found: ${BP}missing.json; the default manifest stands in`,
    );
  });

  it("leaves a resource pack at format version 2 and names it after its folder", async () => {
    const RP = "Content/resource_packs/RP/";
    const archive = await archiveOf({ [`${RP}manifest.json`]: manifestText.replace("data", "resources") });
    const paths = bpPaths({ path: RP, manifest: `${RP}manifest.json`, folderName: "", textFiles: [] });
    const part = await importResourcePack(archive, paths, null, "/d/x.zip");
    expect(part.manifest.format_version).toBe(2);
    expect(part.packName).toBe("DefaultTexturePack");
  });

  it("keeps a world's own packs out of its pack.zip, and a path without '/' takes in siblings", async () => {
    const archive = await archiveOf({
      "Content/world_template/manifest.json": JSON.stringify({
        header: { base_game_version: "1.20.0", lock_template_options: true },
        modules: [],
      }),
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
    const part = await importWorldPack(archive, world, null, "/d/w.zip");
    expect(Object.keys(entriesOf(archive, part.file))).toEqual(["manifest.json", "db/CURRENT"]);
    expect(part.manifest.header).toMatchObject({
      base_game_version: [1, 20, 0],
      lock_template_options: true,
    });

    const loose = getPackFile(archive, "Content/world_template", ["resource_packs/", "behavior_packs/"]);
    expect(Object.keys(entriesOf(archive, loose))).toContain("_extra/x.txt");
  });
});

describe("the world's level name", () => {
  const paths = (path: string): WorldPackPaths => ({
    textFiles: [`${path}texts/en_US.lang`],
    manifest: `${path}manifest.json`,
    textJson: "",
    world_icon: null,
    world_behavior_packs_json: "",
    world_resource_packs_json: "",
    path,
  });

  it.each([
    ["a world without texts", undefined, "Battle Blox"],
    ["a text without a name", "pack.description=Blocks", "Battle Blox"],
    ["a text with its own name", "pack.name=Blox Arena", "Blox Arena"],
  ])("names %s", async (_case, lang, name) => {
    const entries: Record<string, string> = {
      "BattleBlox/manifest.json": JSON.stringify({ header: { name: "pack.name" }, modules: [] }),
      "BattleBlox/levelname.txt": "Battle Blox\n",
    };
    if (lang !== undefined) entries["BattleBlox/texts/en_US.lang"] = lang;
    const part = must(
      await importWorldPack(await archiveOf(entries), paths("BattleBlox/"), null, "/d/w.mcworld"),
    );
    expect(part.texts[0]?.packName).toBe(name);
  });
});

describe("part readers from a folder", () => {
  it("reads from disk and packs nothing", async () => {
    const shell = fakeShell();
    shell.files
      .file(`/packs/MyAddon/${BP}manifest.json`, `\uFEFF${manifestText}`)
      .file(`/packs/MyAddon/${BP}texts/en_US.lang`, "pack.name=From disk");
    connectStoreShell(shell);
    const part = await importBehaviorPack(null, bpPaths(), null, "/packs/MyAddon");
    expect(part).toMatchObject({ file: null, importType: "FOLDER" });
    expect(part.manifest.header.name).toBe("BP");
    expect(part.texts[0].packName).toBe("From disk");
  });
});
