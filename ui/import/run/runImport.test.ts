// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { RunError } from "@/lib/error/RunError";
import { LogManager } from "@/lib/log/LogManager";
import { connectImages, connectStoreShell } from "@/lib/ports";
import { fakeImages } from "@/lib/testing/fakeImages";
import { fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import * as uuidService from "@/lib/uuid";
import { buildNewProject } from "@/model/composition";
import { ImportStatus, PackType } from "@/model/enums";
import type { Art, Project } from "@/model/types";
import { defaultImportState } from "@/store/importSlice";
import { must } from "@/test/must";
import { analyzePackFile, type StoredAnalysis } from "../analysis/analyzePackFile";
import { openArchive, zipOf } from "../testArchive";
import type { ImportHost } from "./host";
import type { ImportInput } from "./importRun";
import { runImport } from "./runImport";

const NEW_UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const OPEN_UUID = "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";
const ZIP_PATH = "/home/user/Cats.zip";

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

/** The input of a run over the analysed archive, as the dialog hands it over. */
async function inputFor(entries: Record<string, string>, project: Project | null): Promise<ImportInput> {
  const archive = await openArchive(zipOf(entries), ZIP_PATH);
  let stored: StoredAnalysis | undefined;
  await analyzePackFile({ isFolder: false, archive, filePath: ZIP_PATH }, "NORMAL", {
    storeAnalysis: (analysis) => void (stored = analysis),
  });
  const { packAnalysis, initialAnalyzeResult, importFlags } = must(stored);
  return {
    type: "NORMAL",
    packAnalysis,
    initialAnalyzeResult,
    flags: importFlags,
    statuses: defaultImportState().importStatus,
    project,
    archive,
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

  it("keeps the project installed and saved when the unzip fails, with no part left ticked", async () => {
    shell.commands.decompress_zip_file = () => false;
    const { host, calls } = recordingHost(shell);

    const outcome = await runImport(await inputFor(SKIN_PACK, null), host);

    expect(outcome.reached).toBe("finished");
    expect(outcome.error?.userMessage).toBe("t:common.unzippingFileError");
    expect(calls).toContain(`install ${NEW_UUID}`);
    expect(Object.values(outcome.statuses)).not.toContain(ImportStatus.IMPORTED);
  });
});
