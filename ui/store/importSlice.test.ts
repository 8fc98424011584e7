// @vitest-environment jsdom
import { writePsd } from "ag-psd";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { answerArchiveCommand, openArchive } from "@/import/testArchive";
import type { ImportModalType } from "@/import/types";
import { pngHeader } from "@/lib/image/testImages";
import { LogManager } from "@/lib/log/LogManager";
import { buildZip, type ZipInput } from "@/lib/zip";
import * as uuidService from "@/lib/uuid";
import { ImportStatus } from "@/model/enums";
import { DEFAULT_IMPORT_STATE } from "./importSlice";
import { buildNewProject } from "@/model/composition";
import { getProjectName } from "@/model/naming";
import { PackType } from "@/model/enums";
import type { Project } from "@/model/types";
import { connectImages } from "@/lib/ports";
import { APP_DATA, fakeShell, type FakeFileStore } from "@/lib/testing/fakeShell";
import { describe as describeImage, fakeImages } from "@/lib/testing/fakeImages";
import { must } from "@/test/must";
import { UNZIPPING_TOAST_ID } from "@/import/run/messages";
import { createTestStore } from "./testing/testStore";

vi.mock("sonner", () => ({
  toast: { error: vi.fn(), loading: vi.fn(), success: vi.fn(), dismiss: vi.fn() },
}));

const SESSION_ID = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";
const NEW_UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const OPEN_UUID = "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";
const ZIP_PATH = "/home/user/Downloads/Cats.zip";
const outOf = (uuid: string) => `${APP_DATA}/Projects/${uuid}/out`;

const manifest = (type: string) =>
  JSON.stringify({
    format_version: 2,
    header: { name: "Cats", uuid: "", version: [1, 0, 0] },
    modules: [{ type }],
  });

function psd(): Uint8Array {
  const data = new Uint8ClampedArray(4 * 4 * 4).fill(255);
  return new Uint8Array(
    writePsd({ width: 4, height: 4, imageData: { width: 4, height: 4, data } as ImageData }),
  );
}

const SKINS_JSON = JSON.stringify({
  serialize_name: "Cats",
  localization_name: "Cats",
  skins: [
    {
      localization_name: "Tabby",
      geometry: "geometry.humanoid.customSlim",
      texture: "tabby.png",
      type: "free",
    },
    { localization_name: "Ginger", geometry: "", texture: "ginger.png", type: "paid" },
    { localization_name: "Tabby", geometry: "", texture: "again.png", type: "paid" },
    {
      localization_name: "Ghost",
      geometry: "geometry.humanoid.custom",
      texture: "missing.png",
      type: "paid",
    },
  ],
});

const SKIN_PACK: Record<string, string | Uint8Array> = {
  "Content/skin_pack/manifest.json": manifest("skin_pack"),
  "Content/skin_pack/skins.json": SKINS_JSON,
  "Content/skin_pack/texts/en_US.lang": "skinpack.Cats=Cats\nskin.Cats.Tabby=Tabby Cat\n",
  "Content/skin_pack/tabby.png": pngHeader(64, 64),
  "Content/skin_pack/ginger.png": pngHeader(64, 64),
  "Marketing Art/Cats_MarketingKeyArt.psd": psd(),
  "Marketing Art/Cats_MarketingScreenshot_0.jpg": pngHeader(1920, 1080),
  "Store Art/Cats_packicon_0.jpg": pngHeader(256, 256),
};

/** What the native unzip does: every entry written below the target, the prefix removed. */
function unzipInto(files: FakeFileStore, entries: Record<string, string | Uint8Array>) {
  return (args?: Record<string, unknown>) => {
    const target = String(args?.fileTargetPath);
    const prefix = (args?.pathToReplace as string | null) ?? "";
    for (const [name, data] of Object.entries(entries)) {
      const relative = prefix && name.startsWith(prefix) ? name.slice(prefix.length) : name;
      files.dir(`${target}/${relative}`.slice(0, `${target}/${relative}`.lastIndexOf("/")));
      files.nodes.set(`${target}/${relative}`, {
        kind: "file",
        bytes: typeof data === "string" ? new TextEncoder().encode(data) : data,
        mtime: 0,
      });
    }
    return true;
  };
}

function setup(entries: Record<string, string | Uint8Array>, commands: Record<string, () => unknown> = {}) {
  connectImages(fakeImages().images);
  const shell = fakeShell({ get_session_uuid: () => SESSION_ID });
  shell.commands.decompress_zip_file = vi.fn(unzipInto(shell.files, entries));
  shell.commands.copy_folder_command = vi.fn(() => true);
  const bytes = buildZip(Object.entries(entries).map(([name, data]): ZipInput => ({ name, data })));
  // The part's archive as the native side writes it into the project folder.
  shell.commands.pack_archive_part = vi.fn(async (args?: Record<string, unknown>) => {
    const packed = answerArchiveCommand("pack_archive_part", args ?? {}, () => bytes) as Uint8Array;
    await shell.files.writeFile(String(args?.targetPath), packed);
    return true;
  });
  Object.assign(shell.commands, commands);
  const test = createTestStore(shell, { art: true });
  const state = () => test.store.getState();
  const analyse = async (type: ImportModalType = "NORMAL") =>
    state().analyzePackFile(
      { isFolder: false, archive: await openArchive(bytes, ZIP_PATH), filePath: ZIP_PATH },
      type,
    );
  return { ...test, state, analyse };
}

beforeEach(() => {
  vi.mocked(toast.success).mockClear();
  vi.mocked(toast.loading).mockClear();
  vi.mocked(toast.dismiss).mockClear();
  vi.spyOn(uuidService, "getUUIDs").mockResolvedValue([NEW_UUID]);
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("importPack", () => {
  it("imports a skin pack into a new project: parts, save, unzip into out/, art and skins loaded", async () => {
    const t = setup(SKIN_PACK);
    await t.analyse();
    expect(t.state().importState.importFlags).toMatchObject({ skinPack: true, arts: true });
    const seen: ImportStatus[] = [];
    t.store.subscribe((s) => seen.push(s.importState.importStatus.skinPack));

    const result = await t.state().importPack("NORMAL");

    expect(result.error).toBeNull();
    expect(seen).toContain(ImportStatus.IMPORTING);
    const { importState, project: maybe } = t.state();
    expect(importState).toMatchObject({ fileLoaded: true, importing: false });
    expect(importState.importStatus).toMatchObject({
      skinPack: 1,
      marketingArts: 1,
      storeArts: 1,
      worldPack: 2,
    });
    expect(t.state().importedOrEditedProject).toBe(true);

    const project = must(maybe);
    const out = outOf(NEW_UUID);
    expect(project).toMatchObject({ uuid: NEW_UUID, packType: "skin", creationType: "import" });
    expect(t.shell.commands.decompress_zip_file).toHaveBeenCalledWith({
      filePath: ZIP_PATH,
      fileTargetPath: out,
      deleteFile: false,
      pathToReplace: null,
    });
    expect(JSON.parse(must(t.shell.files.text(`${APP_DATA}/Projects/${NEW_UUID}/project.json`))).uuid).toBe(
      NEW_UUID,
    );
    expect(t.shell.files.text(`${APP_DATA}/Sessions/${SESSION_ID}/session.json`)).toContain(NEW_UUID);

    // The PSD key art becomes a JPEG in memory under its .jpg name.
    const keyArt = must(project.arts.keyArt);
    expect(keyArt.local_path).toBe(`${out}/Marketing Art/Cats_MarketingKeyArt.jpg`);
    expect(await describeImage(keyArt.file)).toMatchObject({ format: "jpeg", width: 4, height: 4 });
    expect(await describeImage(project.arts.packIcon?.file)).toMatchObject({ format: "jpeg" });
    expect(project.arts.marketingArts[0].file).not.toBeNull();

    // Duplicates by name and unreadable textures are skipped; the model follows the geometry.
    const skins = must(project.skinPack).skinList;
    expect(skins.map((s) => [s.name, s.model, s.price, s.file_path])).toEqual([
      ["Tabby Cat", "slim", "free", `${out}/Content/skin_pack/tabby.png`],
      ["Ginger", "slim", "paid", `${out}/Content/skin_pack/ginger.png`],
    ]);
    expect(project.skinPack?.skinResolution).toBe("64x64");
    expect(t.state().skin).toBe(skins[0]);
    expect(t.state().logs.map((l) => l.message)).toContain(
      `[skin] [fixArts] → importing Ghost TEXTURE ${out}/Content/skin_pack/missing.png Skin Name Ghost`,
    );
    expect(toast.success).toHaveBeenCalledWith("common.unzippedFile");
  });

  it("stops at a skin pack without skins: status 3, nothing merged, saved or copied", async () => {
    const t = setup({ ...SKIN_PACK, "Content/skin_pack/skins.json": '{"skins": []}' });
    await t.analyse();

    const result = await t.state().importPack("NORMAL");

    expect(result.error?.userMessage).toBe("pack.errors.import.skinFailed No skins found in pack");
    expect(t.state().importState).toMatchObject({ importing: true, fileLoaded: false });
    expect(t.state().importState.importStatus.skinPack).toBe(ImportStatus.ERROR_WHILE_IMPORTING);
    expect(t.state().project).toBeNull();
    expect(t.shell.invoked).not.toContain("decompress_zip_file");
    expect(t.shell.files.paths().some((p) => p.includes("/Projects/"))).toBe(false);
    expect(t.state().logs.map((l) => l.message)).toContain(
      "[importing] [importPack] → Error while importing skin pack | ",
    );
  });

  it("refuses to start without an analysis", async () => {
    const t = setup(SKIN_PACK);
    const result = await t.state().importPack("NORMAL");
    expect(result).toMatchObject({ packAnalysis: null, initialAnalyzeResult: null });
    expect(result.error?.userMessage).toBe("pack.errors.import.missingPackAnalysis");
    expect(t.state().importState.importing).toBe(false);
  });

  it("keeps the project merged and saved when the unzip fails, and reports it", async () => {
    const t = setup(SKIN_PACK, { decompress_zip_file: () => false });
    await t.analyse();
    const result = await t.state().importPack("NORMAL");
    expect(result.error?.userMessage).toBe("pack.errors.import.withReason");
    expect(Object.values(t.state().importState.importStatus)).not.toContain(ImportStatus.IMPORTED);
    expect(t.state().project?.uuid).toBe(NEW_UUID);
    expect(t.state().importState.fileLoaded).toBe(true);
    expect(toast.success).not.toHaveBeenCalled();
    // The progress toast does not keep spinning over the failure.
    expect(toast.dismiss).toHaveBeenCalledWith(UNZIPPING_TOAST_ID);
  });

  it("leaves out the key art, screenshots and pack icon with the arts flag off", async () => {
    const t = setup(SKIN_PACK);
    await t.analyse();
    t.state().setImportFlag("arts", false);
    await t.state().importPack("NORMAL");
    const arts = must(t.state().project).arts;
    expect([arts.keyArt, arts.packIcon, arts.partnerArt, arts.marketingArts.length]).toEqual([
      null,
      null,
      null,
      0,
    ]);
  });

  it("merges a texture pack into an open skin project through the general dialog", async () => {
    const t = setup({
      "Content/resource_packs/RP/manifest.json": manifest("resources"),
      "Content/resource_packs/RP/pack_icon.png": pngHeader(256, 256),
    });
    const open: Project = {
      ...buildNewProject({ type: PackType.SKIN, uuid: OPEN_UUID, now: 0, partnerArt: null }),
      paths: {
        basePath: `${APP_DATA}/Projects/${OPEN_UUID}`,
        outPath: outOf(OPEN_UUID),
        fileOrFolderPath: "",
      },
    };
    t.store.setState({ project: open });
    await t.analyse();

    expect((await t.state().importPack("NORMAL")).error).toBeNull();

    const project = must(t.state().project);
    expect(project).toMatchObject({ uuid: OPEN_UUID, packType: "texture_skin", creationType: "migration" });
    expect(project.skinPack).toBe(open.skinPack);
    expect(project.texturePack?.manifest.header.name).toBe("Cats");
    expect(project.arts.textureIcon?.path).toBe("Content/resource_packs/RP/pack_icon.png");
    expect(t.state().importState.importStatus.texturePack).toBe(ImportStatus.IMPORTED);
  });

  it("makes a texture pack imported through the add-on dialog the add-on's resource pack", async () => {
    const t = setup({
      "Content/resource_packs/RP/manifest.json": manifest("resources"),
      "Content/resource_packs/RP/pack_icon.png": pngHeader(256, 256),
    });
    await t.analyse("ADDON");

    const result = await t.state().importPack("ADDON");

    expect(result.error).toBeNull();
    expect(result.packAnalysis).toMatchObject({ isAddonPack: true, hasResourcePack: true });
    // The analysed record itself is not re-labelled.
    expect(t.state().importState.packAnalysis?.isAddonPack).toBe(false);
    const project = must(t.state().project);
    expect(project.packType).toBe("add_on");
    // The manifest's name is shown in the form and points the manifest at the texts.
    expect(project.addonPack?.resourcePack.texts[0]?.packName).toBe("Cats");
    expect(project.addonPack?.resourcePack.manifest.header.name).toBe("pack.name");
    expect(project.texturePack).toBeNull();
    expect(project.arts.textureIcon).toBeNull();
    expect(project.arts.resourcePackIcon?.path).toBe("Content/resource_packs/RP/pack_icon.png");
    expect(await describeImage(project.arts.resourcePackIcon?.file)).toMatchObject({ format: "png" });
    expect(t.state().importState.importStatus).toMatchObject({
      addonPack: 1,
      worldResourcePack: 1,
      texturePack: 2,
    });
  });

  it("copies a folder source into out/ with the folder command", async () => {
    const t = setup({});
    const root = "/home/user/Addon";
    const names = ["behavior_packs/BP/manifest.json", "resource_packs/RP/manifest.json"];
    for (const name of names)
      t.shell.files.file(`${root}/${name}`, manifest(name.startsWith("b") ? "data" : "resources"));
    const folder = names.map((name) => ({ name, isFile: true }));
    await t.state().analyzePackFile({ isFolder: true, folder, folderPath: root }, "NORMAL");

    const result = await t.state().importPack("NORMAL");

    expect(result.error).toBeNull();
    expect(t.state().project?.packType).toBe("add_on");
    expect(t.state().project?.addonPack?.behaviorPack.texts[0]?.packName).toBe("Cats");
    expect(t.shell.commands.copy_folder_command).toHaveBeenCalledWith({
      sourcePath: root,
      targetPath: `${outOf(NEW_UUID)}/Content`,
      pathToReplace: "Content/",
    });
    expect(t.shell.invoked).not.toContain("decompress_zip_file");
    expect(toast.success).toHaveBeenCalledWith("common.clonedFolder");
  });

  it("reports a failed folder copy after the project was saved", async () => {
    const t = setup({}, { copy_folder_command: () => false });
    const root = "/home/user/RP";
    t.shell.files.file(`${root}/manifest.json`, manifest("resources"));
    await t
      .state()
      .analyzePackFile(
        { isFolder: true, folder: [{ name: "manifest.json", isFile: true }], folderPath: root },
        "NORMAL",
      );
    const result = await t.state().importPack("NORMAL");
    expect(result.error?.userMessage).toBe("pack.errors.import.withReason");
    expect(t.shell.files.text(`${APP_DATA}/Projects/${NEW_UUID}/project.json`)).toBeDefined();
    // The dialog shows these: a pack that read fine but never reached out/ shows no green tick.
    expect(t.state().importState.importStatus.marketingArts).toBe(ImportStatus.ERROR_WHILE_IMPORTING);
    expect(Object.values(t.state().importState.importStatus)).not.toContain(ImportStatus.IMPORTED);
  });
});

describe("import state", () => {
  it("goes back to the defaults on a reset and on the session reset, keeping the archive", async () => {
    const t = setup(SKIN_PACK);
    await t.analyse();
    t.state().setImportValue("acceptedImport", true);
    t.state().setImportStatus("skinPack", ImportStatus.IMPORTED);
    const archive = t.state().importedZipFile;
    expect(archive).not.toBeNull();

    t.state().resetSession();

    expect(t.state().importState).toEqual(DEFAULT_IMPORT_STATE);
    expect(t.state().importedZipFile).toBe(archive);
    expect(t.state().logs.map((l) => l.message)).toContain("|IMPORT| [resetImport] → Resetting Import");
    // The state is a copy: changing it leaves the defaults alone.
    t.state().setImportFlags({ arts: true });
    expect(DEFAULT_IMPORT_STATE.importFlags.arts).toBe(false);
  });

  it("leaves the open project alone until Import is pressed", async () => {
    const t = setup({
      "Content/resource_packs/RP/manifest.json": manifest("resources"),
      "Content/resource_packs/RP/pack_icon.png": pngHeader(256, 256),
    });
    const open: Project = {
      ...buildNewProject({ type: PackType.TEXTURE_PACK, uuid: OPEN_UUID, now: 0, partnerArt: null }),
      paths: {
        basePath: `${APP_DATA}/Projects/${OPEN_UUID}`,
        outPath: outOf(OPEN_UUID),
        fileOrFolderPath: "",
      },
    };
    must(open.texturePack).texts = [
      { packTextLanguage: "en_US.lang", packName: "Old Glow", packDescription: "", translations: [] },
    ];
    t.store.setState({ project: open });
    const { packAnalysis, initialAnalyzeResult } = await t.analyse();
    // Picked, then the dialog closed: the project is the one that was open.
    t.state().resetImport();
    expect(t.state().project).toBe(open);
    expect(getProjectName(t.state().project)).toBe("Old Glow");

    await t.analyse();
    expect((await t.state().importPack("NORMAL")).error).toBeNull();
    expect(t.state().project).toMatchObject({ packAnalysis, initialAnalyzeResult });
    expect(t.state().importState.packFilePath).toBe(ZIP_PATH);
  });
});
