// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/ipc/fakeBridge";
import { errorChainText, RunError } from "@/lib/error/RunError";
import { LogManager } from "@/lib/log/LogManager";
import { connectImages, connectStoreShell } from "@/lib/ports";
import { fakeImages } from "@/lib/testing/fakeImages";
import { APP_DATA, fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import { ZipArchive } from "@/lib/zip";
import * as uuidService from "@/lib/uuid";
import { buildNewProject } from "@/model/composition";
import { ImportStatus, PackType } from "@/model/enums";
import type { ArchivePart, Art, Project } from "@/model/types";
import { defaultImportState } from "@/store/importSlice";
import { must } from "@/test/must";
import { analyzePackFile, type StoredAnalysis } from "../analysis/analyzePackFile";
import { answerArchiveCommand, openArchive, zipOf } from "../testArchive";
import type { ImportHost } from "./host";
import type { ImportInput } from "./importRun";
import { runImport } from "./runImport";

const NEW_UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const OPEN_UUID = "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";
const ZIP_PATH = "/home/user/Cats.zip";
const FOLDER_PATH = "/home/user/Cats";

const SKIN_PACK = {
  "Content/skin_pack/manifest.json": JSON.stringify({
    header: { name: "Cats" },
    modules: [{ type: "skin_pack" }],
  }),
  "Content/skin_pack/skins.json": JSON.stringify({
    skins: [{ localization_name: "Tabby", geometry: "", texture: "tabby.png", type: "free" }],
  }),
  "Marketing Art/Cats_MarketingKeyArt.jpg": "",
};

/** A host that records what the run asked of it, over a fake shell. */
function recordingHost(shell: FakeShell) {
  const calls: string[] = [];
  const statuses: ImportStatus[] = [];
  const host: ImportHost = {
    shell,
    log: { error: () => undefined, info: () => undefined, warn: () => undefined, debug: () => undefined },
    t: (key) => `t:${key}`,
    toasts: { loading: () => undefined, success: () => undefined, dismiss: () => undefined },
    report: ({ statuses: all }) => void (all && statuses.push(all.skinPack)),
    deleteArt: async (slot) => void calls.push(`delete ${slot}`),
    importImageFile: async () => null,
    install: (project) => void calls.push(`install ${project.uuid}`),
    saveProject: async (project) => {
      calls.push(`save ${project.uuid}`);
      return project;
    },
    saveSession: async () => void calls.push("save session"),
    showStepsFor: (type) => void calls.push(`steps ${type}`),
  };
  return { host, calls, statuses };
}

/** Where the source lies on the fake disk: a zip, or a folder of the same entries. */
type SourceKind = "archive" | "folder";

let uninstallBridge = () => {};

/** The source of `entries` on the fake disk, opened as the dialog opens it. */
async function sourceOn(kind: SourceKind, entries: Record<string, string>) {
  if (kind === "archive") {
    shell.files.dir(ZIP_PATH.slice(0, ZIP_PATH.lastIndexOf("/")));
    await shell.files.writeFile(ZIP_PATH, zipOf(entries));
    return {
      isFolder: false as const,
      archive: await openArchive(zipOf(entries), ZIP_PATH),
      filePath: ZIP_PATH,
    };
  }
  for (const [name, text] of Object.entries(entries)) shell.files.file(`${FOLDER_PATH}/${name}`, text);
  // The analysis reads the manifests through the bridge, the readers through the shell: one disk for both.
  uninstallBridge = installFakeBridge(async (command, args) => {
    if (command === "plugin:path|join") return (args.paths as string[]).join("/");
    if (command === "plugin:fs|read_text_file") return shell.files.readTextFile(args.path as string);
    throw new Error(`unexpected ${command}`);
  }).uninstall;
  const folder = Object.keys(entries).map((name) => ({ name, isFile: true }));
  return { isFolder: true as const, folder, folderPath: FOLDER_PATH };
}

/** The input of a run over the analysed source, as the dialog hands it over. */
async function inputFor(
  entries: Record<string, string>,
  project: Project | null,
  kind: SourceKind = "archive",
): Promise<ImportInput> {
  let stored: StoredAnalysis | undefined;
  await analyzePackFile(await sourceOn(kind, entries), "NORMAL", {
    storeAnalysis: (analysis) => void (stored = analysis),
  });
  const { packAnalysis, initialAnalyzeResult, importFlags, importedZipFile } = must(stored);
  return {
    type: "NORMAL",
    packAnalysis,
    initialAnalyzeResult,
    flags: importFlags,
    statuses: defaultImportState().importStatus,
    project,
    archive: importedZipFile,
    defaultPartnerArt: null,
  };
}

let shell: FakeShell;
beforeEach(() => {
  shell = fakeShell({ decompress_zip_file: () => true });
  connectStoreShell(shell);
  connectImages(fakeImages().images);
  vi.spyOn(uuidService, "getUUIDs").mockResolvedValue([NEW_UUID]);
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});
afterEach(() => uninstallBridge());

describe("runImport", () => {
  it("stops at a part it cannot read: the part's status, its text with the file and why, nothing installed, saved or copied", async () => {
    const { host, calls, statuses } = recordingHost(shell);
    const input = await inputFor({ ...SKIN_PACK, "Content/skin_pack/skins.json": '{"skins": [}' }, null);

    const outcome = await runImport(input, host);

    expect(outcome).toMatchObject({ reached: "stopped", project: null });
    expect(outcome.error).toBeInstanceOf(RunError);
    expect(outcome.error?.userMessage).toMatch(
      /^t:pack\.errors\.import\.skinFailed Content\/skin_pack\/skins\.json: .*JSON/,
    );
    expect(statuses).toEqual([ImportStatus.IMPORTING, ImportStatus.ERROR_WHILE_IMPORTING]);
    expect(calls).toEqual([]);
    expect(shell.invoked).not.toContain("decompress_zip_file");
  });

  it("deletes the open project's replaced art before it installs and saves the merged project", async () => {
    const { host, calls } = recordingHost(shell);
    const open = buildNewProject({ type: PackType.WORLD, uuid: OPEN_UUID, now: 0, partnerArt: null });
    const keyArt: Art = { path: "Marketing Art/old.jpg", url_blob_path: "", virtual_path: "", file: null };
    open.arts = { ...open.arts, keyArt };

    const outcome = await runImport(await inputFor(SKIN_PACK, open), host);

    expect(outcome.error).toBeNull();
    expect(outcome.reached).toBe("finished");
    expect(must(outcome.project)).toMatchObject({ uuid: OPEN_UUID, packType: "world_skin" });
    expect(calls.slice(0, 5)).toEqual([
      "delete keyArt",
      "steps world_skin",
      `install ${OPEN_UUID}`,
      `save ${OPEN_UUID}`,
      "save session",
    ]);
    // The open record itself is left as it was; the merged one has the import's key art.
    expect(open.arts.keyArt).toBe(keyArt);
    expect(outcome.project?.arts.keyArt?.path).toBe("Marketing Art/Cats_MarketingKeyArt.jpg");
  });

  it.each(["archive", "folder"] as const)(
    "names a pack's node_modules that the %s's copy and the package leave out",
    async (kind) => {
      const entries = {
        ...SKIN_PACK,
        "Content/skin_pack/node_modules/tool/index.js": "",
        "node_modules/repository/index.js": "",
      };
      shell.commands.copy_folder_command = () => true;
      const { host } = recordingHost(shell);
      const told: string[] = [];
      const warned: string[] = [];
      host.toasts.success = (text) => void told.push(text);
      host.log.warn = (...parts: unknown[]) => void warned.push(parts.join(" "));
      host.t = (key, values) => `t:${key}${values ? JSON.stringify(values) : ""}`;
      const input = await inputFor(entries, null, kind);
      const folderNames = kind === "folder" ? Object.keys(entries) : undefined;

      const outcome = await runImport({ ...input, ...(folderNames ? { folderNames } : {}) }, host);

      expect(outcome.error).toBeNull();
      const done = kind === "folder" ? "t:common.clonedFolder" : "t:common.unzippedFile";
      expect(told).toEqual([`${done}. t:common.leftOutOfPacks{"folders":"Content/skin_pack/node_modules"}`]);
      expect(warned.join("\n")).toContain("Content/skin_pack/node_modules");
    },
  );

  it.each([
    ["a damaged entry", "Error copying file /out/a.png: CRC-32 mismatch", "t:pack.errors.import.withReason"],
    [
      "a full disk",
      "Error copying file /out/a.png: write: No space left on device",
      "t:pack.errors.import.diskFull",
    ],
  ])(
    "keeps the project installed and saved when the unzip fails on %s, tells why, and ticks no part",
    async (_, reason, told) => {
      shell.commands.decompress_zip_file = () => {
        throw new Error(reason);
      };
      const { host, calls } = recordingHost(shell);

      const outcome = await runImport(await inputFor(SKIN_PACK, null), host);

      expect(outcome.reached).toBe("finished");
      expect(outcome.error?.userMessage).toBe(told);
      expect(errorChainText(outcome.error)).toContain(reason);
      expect(calls).toContain(`install ${NEW_UUID}`);
      expect(Object.values(outcome.statuses)).not.toContain(ImportStatus.IMPORTED);
    },
  );
});

describe("an import the open project may not take", () => {
  const WORLD_ONLY = { "levelname.txt": "Keep", "level.dat": "level", "db/CURRENT": "MANIFEST-000001" };

  it.each([
    ["an add-on", PackType.ADD_ON, "addonWithWorld"],
    ["a dynamic world", PackType.DYNAMIC_WORLD_SKIN, "worldBesideDynamicWorld"],
  ])(
    "refuses a world for %s project: nothing installed, saved, deleted or copied, the statuses as they were",
    async (_, type, key) => {
      const { host, calls, statuses } = recordingHost(shell);
      const open = buildNewProject({ type, uuid: OPEN_UUID, now: 0, partnerArt: null });
      const basePath = `${APP_DATA}/Projects/${OPEN_UUID}`;
      open.paths = { basePath, outPath: `${basePath}/out`, fileOrFolderPath: "" };
      const before = structuredClone(open);
      const input = await inputFor(WORLD_ONLY, open);

      const outcome = await runImport(input, host);

      expect(outcome).toMatchObject({ reached: "refused", project: null });
      expect(outcome.error?.userMessage).toBe(`t:pack.errors.import.refused.${key}`);
      expect(outcome.statuses).toEqual(input.statuses);
      expect(statuses.at(-1)).toBe(input.statuses.skinPack);
      expect(calls).toEqual([]);
      expect(shell.invoked.filter((command) => command !== "read_archive_texts")).toEqual([]);
      expect(open).toEqual(before);
    },
  );
});

describe("a world wherever it lies in the source", () => {
  const manifestOf = (type: string, name: string) =>
    JSON.stringify({
      header: { name, uuid: `${name}-h`, version: [1, 0, 0] },
      modules: [{ type, uuid: `${name}-m` }],
    });
  /** The world's own files and packs, named below the world's folder. */
  const WORLD = {
    "manifest.json": manifestOf("world_template", "Keep"),
    "levelname.txt": "Keep",
    "level.dat": "level",
    "db/CURRENT": "MANIFEST-000001",
    "texts/en_US.lang": "pack.name=Keep\n",
    "world_icon.jpeg": "jpeg",
  };
  const RP = {
    "resource_packs/R/manifest.json": manifestOf("resources", "R"),
    "resource_packs/R/textures/stone.png": "png",
    "resource_packs/R/pack_icon.png": "png",
  };
  const BP = {
    "behavior_packs/B/manifest.json": manifestOf("data", "B"),
    "behavior_packs/B/pack_icon.png": "png",
  };
  const SKINS = {
    "skin_pack/manifest.json": manifestOf("skin_pack", "Skins"),
    "skin_pack/skins.json": JSON.stringify({
      skins: [{ localization_name: "A", geometry: "", texture: "a.png", type: "paid" }],
    }),
    "skin_pack/a.png": "png",
  };
  // Layout, the world's folder, its files, what lies beside it, the folder above both.
  const LAYOUTS: [string, string, Record<string, string>, Record<string, string>, string?][] = [
    ["a world template folder with both its packs", "world_template/", { ...WORLD, ...BP, ...RP }, {}],
    ["a world template folder beside a skin pack", "world_template/", { ...WORLD, ...BP, ...RP }, SKINS],
    [
      "a world template folder whose only pack is a resource pack",
      "world_template/",
      { ...WORLD, ...RP },
      {},
    ],
    ["a world at the top whose only pack is a resource pack", "", { ...WORLD, ...RP }, {}],
    // A repository's download zip: one folder holding the world, or its template folder.
    ["a world below a wrapper folder", "", { ...WORLD, ...BP, ...RP }, {}, "Keep-main/"],
    [
      "a world template folder below a wrapper folder beside a skin pack",
      "world_template/",
      { ...WORLD, ...BP, ...RP },
      SKINS,
      "Keep-main/",
    ],
  ];
  const out = `${APP_DATA}/Projects/${NEW_UUID}/out`;

  // A repository's template folder with no level name and no level database, and beside it the two
  // packs its pack lists name: the template and both packs, staged inside it.
  const TEMPLATE = {
    "world_template/manifest.json": manifestOf("world_template", "Keep"),
    "world_template/level.dat": "level",
    "world_template/world_behavior_packs.json": JSON.stringify([{ pack_id: "B-h", version: [1, 0, 0] }]),
    "world_template/world_resource_packs.json": JSON.stringify([{ pack_id: "R-h", version: [1, 0, 0] }]),
    "world_template/texts/en_US.lang": "pack.name=Keep\n",
    "behaviors/manifest.json": manifestOf("data", "B"),
    "behaviors/pack_icon.png": "png",
    "behaviors/texts/en_US.lang": "pack.name=B\n",
    "behaviors/items/a.json": "{}",
    "resources/manifest.json": manifestOf("resources", "R"),
    "resources/pack_icon.png": "png",
    "resources/textures/stone.png": "png",
  };
  const STAGED_TEMPLATE = Object.fromEntries(
    Object.entries(TEMPLATE).map(([name, text]) => [
      name
        .replace(/^world_template\//, "")
        .replace(/^behaviors\//, "behavior_packs/behaviors/")
        .replace(/^resources\//, "resource_packs/resources/"),
      text,
    ]),
  );
  it.each(
    ["", "Keep-main/"].flatMap((wrapper) =>
      (["archive", "folder"] as const).map((kind) => [wrapper, kind] as const),
    ),
  )(
    "a world template below %j with its two packs beside it (%s): the template carrying both",
    async (wrapper, kind) => {
      nativeCommands();
      const entries = Object.fromEntries(Object.entries(TEMPLATE).map(([n, t]) => [wrapper + n, t]));
      const { host } = recordingHost(shell);

      const input = await inputFor(entries, null, kind);
      expect(input.flags).toMatchObject({
        worldPack: true,
        worldBehaviorPack: true,
        worldResourcePack: true,
      });
      const outcome = await runImport(input, host);

      expect(outcome.error).toBeNull();
      const project = must(outcome.project);
      expect(project.packType).toBe("world");
      expect(project.texturePack).toBeNull();
      expect(project.worldPack?.behaviorPack?.manifest.header.uuid).toBe("B-h");
      expect(project.worldPack?.resourcePack?.manifest.header.uuid).toBe("R-h");
      expect(filesBelow(`${out}/Content`)).toEqual(
        Object.keys(STAGED_TEMPLATE)
          .map((name) => `world_template/${name}`)
          .sort(),
      );
      const analysis = must(project.packAnalysis);
      for (const icon of [analysis.behaviorPack.packIcon, analysis.resourcePack.packIcon]) {
        expect(shell.files.bytes(`${out}/${must(icon).path}`), must(icon).path).toBeDefined();
      }
    },
  );

  /** Every file of the fake disk below `folder`, named relative to it. */
  const filesBelow = (folder: string) =>
    shell.files
      .paths()
      .filter((path) => path.startsWith(`${folder}/`) && shell.files.bytes(path) !== undefined)
      .map((path) => path.slice(folder.length + 1))
      .sort();

  /** What the native copy, extraction and part packing do on the fake disk. */
  function nativeCommands() {
    const place = (
      files: [string, Uint8Array][],
      args: Record<string, unknown>,
      target: string,
      bySegment = false,
    ) => {
      const prefix = typeof args.pathToReplace === "string" ? args.pathToReplace : "";
      const excluded = (args.excludedFolders as string[] | undefined) ?? [];
      const cut = (name: string) => (prefix && name.startsWith(prefix) ? name.slice(prefix.length) : name);
      for (const [name, bytes] of files) {
        if (excluded.some((folder) => name.startsWith(`${folder}/`))) continue;
        // The archive cuts the prefix from each entry's name, the folder copy from each file's or folder's own.
        const placed = bySegment ? name.split("/").map(cut).join("/") : cut(name);
        shell.files.dir(`${target}/${placed}`.replace(/\/[^/]*$/, ""));
        shell.files.nodes.set(`${target}/${placed}`, { kind: "file", bytes, mtime: 0 });
      }
      return true;
    };
    const diskBytes = (path: string) => must(shell.files.bytes(path));
    shell.commands.decompress_zip_file = (args = {}) => {
      const zip = ZipArchive.open(diskBytes(String(args.filePath)));
      const files = [...zip.readWhere((name) => !name.endsWith("/"))];
      if (args.deleteFile) shell.files.nodes.delete(String(args.filePath));
      return place(files, args, String(args.fileTargetPath));
    };
    shell.commands.copy_folder_command = (args = {}) => {
      const source = String(args.sourcePath);
      const files = filesBelow(source).map((name): [string, Uint8Array] => [
        name,
        diskBytes(`${source}/${name}`),
      ]);
      return place(files, args, String(args.targetPath), true);
    };
    shell.commands.pack_archive_part = async (args = {}) => {
      const packed = answerArchiveCommand("pack_archive_part", args, diskBytes) as Uint8Array;
      await shell.files.writeFile(String(args.targetPath), packed);
      return true;
    };
  }

  const cases = LAYOUTS.flatMap(([layout, root, world, beside, wrapper = ""]) =>
    (["archive", "folder"] as const).map((kind) => [layout, kind, root, world, beside, wrapper] as const),
  );
  it.each(cases)(
    "%s (%s): a world carrying its packs, each file once at Content/world_template/",
    async (_layout, kind, root, world, beside, wrapper) => {
      nativeCommands();
      const below = (folder: string, files: Record<string, string>) =>
        Object.fromEntries(Object.entries(files).map(([n, t]) => [folder + n, t]));
      const entries = { ...below(wrapper, beside), ...below(wrapper + root, world) };
      const { host } = recordingHost(shell);

      const outcome = await runImport(await inputFor(entries, null, kind), host);

      expect(outcome.error).toBeNull();
      const project = must(outcome.project);
      expect(project.packType).toBe(Object.keys(beside).length > 0 ? "world_skin" : "world");
      expect(project.texturePack).toBeNull();
      expect(project.worldPack?.world.texts[0]?.packName).toBe("Keep");
      expect(project.worldPack?.resourcePack?.folderName).toBe("R");
      // What the package holds: the staged copy, and the world's own part unpacked over it.
      const part = project.worldPack?.world.file;
      if (kind === "archive") {
        const packed = ZipArchive.open(must(shell.files.bytes((part as ArchivePart).archivePath)));
        expect([...packed.names].filter((name) => !name.endsWith("/")).sort()).toEqual(
          Object.keys(WORLD).sort(),
        );
      } else {
        expect(part).toBeNull();
      }
      expect(filesBelow(`${out}/Content/world_template`)).toEqual(Object.keys(world).sort());
      // Beside it only the skin pack, in the package's own place for it.
      expect(filesBelow(`${out}/Content`).filter((name) => !name.startsWith("world_template/"))).toEqual(
        Object.keys(beside).sort(),
      );
      // The icons the pages show are the staged ones.
      const analysis = must(project.packAnalysis);
      for (const icon of [
        analysis.worldPackFilePaths.world_icon,
        analysis.resourcePack.packIcon,
        ...(analysis.hasBehaviorPack ? [analysis.behaviorPack.packIcon] : []),
      ]) {
        expect(shell.files.bytes(`${out}/${must(icon).path}`), must(icon).path).toBeDefined();
      }
    },
  );
});
