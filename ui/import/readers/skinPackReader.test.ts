// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/ipc/fakeBridge";
import { RunError } from "@/lib/error/RunError";
import { LogManager } from "@/lib/log/LogManager";
import { connectStoreShell } from "@/lib/ports";
import { fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import type { PackAnalysis } from "@/model/analysis";
import * as uuidService from "@/lib/uuid";
import { must } from "@/test/must";
import { analyzePackFile } from "../analysis/analyzePackFile";
import { getSkinDefaultName } from "../helpers";
import { NativeArchive } from "../nativeArchive";
import { archiveInvoker, archiveOf, zipOf } from "../testArchive";
import type { ImportSource } from "../types";
import { partReadings } from "./partReadings";
import { importSkinPack } from "./skinPackReader";

let uninstall = () => {};
beforeEach(() => {
  vi.spyOn(uuidService, "getUUIDs").mockResolvedValue(["u0", "u1"]);
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
});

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

  it("uses the skin fallback manifest when the archive has none", async () => {
    const archive = await archiveOf({ "Content/skin_pack/skins.json": skinsJson });
    const pack = must(await importSkinPack(archive, paths, null, "/d/skins.zip"));
    expect(pack.manifest).toEqual({
      format_version: 1,
      header: { name: "Default Skin Pack", uuid: "u0", version: [1, 0, 0] },
      modules: [{ version: [1, 0, 0], type: "skin_pack", uuid: "u1" }],
      metadata: {},
    });
  });

  it.each([
    ["an empty skin list", { "Content/skin_pack/skins.json": '{"skins": []}' }, paths],
    ["no skin list", { "Content/skin_pack/skins.json": '{"serialize_name": "x"}' }, paths],
    ["a pack without skins.json", {}, { ...paths, skins_json: "" }],
  ])("fails with %s as a pack without skins", async (_case, entries, skinPaths) => {
    const read = importSkinPack(await archiveOf(entries), skinPaths, null, "/d/skins.zip");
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

  it.each([
    ["skins.json missing from its place", {}, "skins.json not found in Content/skin_pack/skins.json"],
    [
      "skins.json that is no object",
      { "Content/skin_pack/skins.json": "[]" },
      "Content/skin_pack/skins.json: holds no JSON object",
    ],
    [
      "a manifest that does not parse",
      { "Content/skin_pack/manifest.json": "{", "Content/skin_pack/skins.json": skinsJson },
      /^Content\/skin_pack\/manifest\.json: .*JSON/,
    ],
    [
      "a manifest without modules",
      { "Content/skin_pack/manifest.json": '{"header": {}}', "Content/skin_pack/skins.json": skinsJson },
      "Content/skin_pack/manifest.json: The manifest has no header or no module list",
    ],
  ])("names the file of %s", async (_case, entries, message) => {
    const error = await importSkinPack(await archiveOf(entries), paths, null, "/d/skins.zip").catch(
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(RunError);
    expect((error as RunError).message).toMatch(message);
  });
});

// ---------------------------------------------------------------- from the analysis on

const skinManifest = (formatVersion: 1 | 2) =>
  JSON.stringify({
    format_version: formatVersion,
    header: { name: "NZ Natives Skin Pack", uuid: "7026c5d2", version: [1, 0, 109] },
    modules: [{ type: "skin_pack", uuid: "ea326e0b", version: [1, 0, 109] }],
  });

const packManifest = (type: string) =>
  JSON.stringify({
    format_version: 1,
    header: { name: `NZ ${type}`, description: "New Zealand Natives", uuid: `${type}-0`, version: [1, 0, 0] },
    modules: [{ type, uuid: `${type}-1`, version: [1, 0, 0] }],
  });

const NZ_SKINS = JSON.stringify({
  geometry: "skinpacks/skins.json",
  skins: [
    {
      localization_name: "MG",
      geometry: "geometry.humanoid.custom",
      texture: "maori_girl.png",
      type: "free",
    },
    { localization_name: "KK", geometry: "geometry.humanoid.custom", texture: "kakapo.png", type: "free" },
  ],
  serialize_name: "NZ Natives Skin Pack",
  localization_name: "NZN",
});

/** A skin pack in the game's form below `folder` ("" for the top). */
function skinPackAt(folder: string, formatVersion: 1 | 2): Record<string, string> {
  const at = folder ? `${folder}/` : "";
  return {
    [`${at}manifest.json`]: skinManifest(formatVersion),
    [`${at}skins.json`]: NZ_SKINS,
    [`${at}texts/en_US.lang`]:
      "skin.NZN.MG=Tamariki\nskin.NZN.KK=Kakapo\nskinpack.NZN=NZ Natives Skin Pack\n",
    [`${at}maori_girl.png`]: "png",
    [`${at}kakapo.png`]: "png",
    [`${at}pack_icon.png`]: "png",
  };
}

const besidePacks = (bp: string, rp: string) => ({
  [`${bp}/manifest.json`]: packManifest("data"),
  [`${bp}/entities/kiwi.json`]: "{}",
  [`${rp}/manifest.json`]: packManifest("resources"),
  [`${rp}/texts/en_US.lang`]: "pack.name=NZ RP\n",
});

const LAYOUTS: [string, Record<string, string>][] = [
  ["at the source's top, format 2", skinPackAt("", 2)],
  [
    "below skin_packs/ beside behavior_packs/ and resource_packs/, format 1",
    {
      ...besidePacks("behavior_packs/natives_bp", "resource_packs/natives_rp"),
      ...skinPackAt("skin_packs/natives_sp", 1),
    },
  ],
  [
    "in a folder of its own beside loose packs, format 2",
    { ...besidePacks("BP", "RP"), ...skinPackAt("Skins", 2) },
  ],
  ["in Content/skin_pack/, format 1", { ...skinPackAt("Content/skin_pack", 1), "Marketing Art/x.txt": "" }],
  ["in Content/skin_pack/ below a wrapper folder, format 2", skinPackAt("NZ/Content/skin_pack", 2)],
];

/** The source of `entries` as the dialog opens it: a folder on the fake disk, or a zip beside it. */
async function sourceOf(kind: "folder" | "archive", entries: Record<string, string>, shell: FakeShell) {
  if (kind === "archive") {
    const filePath = "/home/u/Natives.zip";
    const archive = await NativeArchive.open(filePath, archiveInvoker({ [filePath]: zipOf(entries) }));
    return { isFolder: false, archive, filePath } satisfies ImportSource;
  }
  const root = "/home/u/Natives";
  for (const [name, text] of Object.entries(entries)) shell.files.file(`${root}/${name}`, text);
  // The analysis reads manifests through the bridge, the readers through the shell: one disk for both.
  uninstall = installFakeBridge(async (command, args) => {
    if (command === "plugin:path|join") return (args.paths as string[]).join("/");
    if (command === "plugin:fs|read_text_file") return shell.files.readTextFile(args.path as string);
    throw new Error(`unexpected ${command}`);
  }).uninstall;
  const folder = Object.keys(entries).map((name) => ({ name, isFile: true }));
  return { isFolder: true, folder, folderPath: root } satisfies ImportSource;
}

async function analyseAndRead(
  kind: "folder" | "archive",
  entries: Record<string, string>,
  shell = fakeShell(),
) {
  connectStoreShell(shell);
  const source = await sourceOf(kind, entries, shell);
  const { packAnalysis } = await analyzePackFile(source, "NORMAL", { storeAnalysis: () => undefined });
  const archive = source.isFolder ? null : source.archive;
  const read = partReadings({ archive, log: { debug: () => undefined, info: () => undefined } });
  return { packAnalysis, read: () => read.importSkinPack(packAnalysis) };
}

describe("a skin pack wherever the analysis found it", () => {
  const cases = LAYOUTS.flatMap(([layout, entries]) =>
    (["folder", "archive"] as const).map((kind) => [layout, kind, entries] as const),
  );
  it.each(cases)("%s (%s): its skins with their names and textures", async (_layout, kind, entries) => {
    const { packAnalysis, read } = await analyseAndRead(kind, entries);
    expect(packAnalysis.isSkinPack).toBe(true);

    const pack = await read();

    const { skins, localization_name } = pack.skinsJSON;
    expect(
      skins.map((skin) => [
        getSkinDefaultName(pack.texts, skin.localization_name, localization_name),
        skin.texture,
      ]),
    ).toEqual([
      ["Tamariki", "maori_girl.png"],
      ["Kakapo", "kakapo.png"],
    ]);
    expect(pack.texts[0]?.packName).toBe("NZ Natives Skin Pack");
    expect(pack.manifest.header).toMatchObject({ name: "NZ Natives Skin Pack", uuid: "7026c5d2" });
    expect(pack.importType).toBe(kind === "folder" ? "FOLDER" : "FILE");
  });
});

describe("a skin pack file that cannot be read", () => {
  const BESIDE = {
    ...besidePacks("behavior_packs/natives_bp", "resource_packs/natives_rp"),
    ...skinPackAt("skin_packs/natives_sp", 1),
  };
  const SKINS = "skin_packs/natives_sp/skins.json";
  const LANG = "skin_packs/natives_sp/texts/en_US.lang";

  /** A folder source whose disk refuses to read `unreadable`, as a file without read permission. */
  function refusingShell(unreadable: string): FakeShell {
    const shell = fakeShell();
    const read = shell.files.readTextFile.bind(shell.files);
    vi.spyOn(shell.files, "readTextFile").mockImplementation(async (path) => {
      if (path.endsWith(unreadable))
        throw new Error(`failed to open file at path: ${path} with error: Permission denied`);
      return read(path);
    });
    return shell;
  }

  it.each([
    ["skins.json", SKINS],
    ["a language file", LANG],
  ])("%s that the folder refuses: its path and the reason", async (_case, file) => {
    const { read } = await analyseAndRead("folder", BESIDE, refusingShell(file));
    const error = await read().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RunError);
    expect((error as RunError).message).toMatch(new RegExp(`^${file}: .*Permission denied$`));
  });

  it("skins.json that the archive holds but cannot hand over: its path", async () => {
    const filePath = "/home/u/Natives.zip";
    const answer = archiveInvoker({ [filePath]: zipOf(BESIDE) });
    // As the native side answers for an entry it cannot inflate: left out of the texts.
    const call = async <T>(command: string, args: Record<string, unknown>): Promise<T> => {
      const texts = await answer<Record<string, string>>(command, args);
      if (command !== "read_archive_texts") return texts as T;
      return Object.fromEntries(Object.entries(texts).filter(([name]) => name !== SKINS)) as T;
    };
    const archive = await NativeArchive.open(filePath, call);
    const { packAnalysis } = await analyzePackFile({ isFolder: false, archive, filePath }, "NORMAL", {
      storeAnalysis: () => undefined,
    });
    const read = partReadings({ archive, log: { debug: () => undefined, info: () => undefined } });
    await expect(read.importSkinPack(packAnalysis)).rejects.toThrow(
      new RunError(`${SKINS}: the archive's entry cannot be read`),
    );
  });

  it.each(["folder", "archive"] as const)(
    "skins.json that does not parse (%s): its path and why",
    async (kind) => {
      const { read } = await analyseAndRead(kind, { ...BESIDE, [SKINS]: '{"skins": [}' });
      const error = await read().catch((e: unknown) => e);
      expect(error).toBeInstanceOf(RunError);
      expect((error as RunError).message).toMatch(new RegExp(`^${SKINS}: .+`));
      expect((error as RunError).message).not.toContain("No skins found in pack");
    },
  );
});
