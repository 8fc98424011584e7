import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RunError } from "@/lib/error/RunError";
import { LogManager } from "@/lib/log/LogManager";
import { createPackAnalysis, emptyInitialAnalyzeResult, type PackAnalysis } from "@/model/analysis";
import { connectStoreShell } from "@/lib/ports";
import * as uuidService from "@/lib/uuid";
import { fakeShell } from "@/lib/testing/fakeShell";
import { partReadings, type ReadingSource } from "./partReadings";
import type { NativeArchive } from "../nativeArchive";
import { archiveOf } from "../testArchive";

beforeEach(() => {
  vi.spyOn(uuidService, "getUUIDs").mockResolvedValue(["u0", "u1"]);
  vi.spyOn(LogManager, "error").mockResolvedValue();
  vi.spyOn(LogManager, "info").mockResolvedValue();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

function analysis(overrides: Partial<PackAnalysis> = {}): PackAnalysis {
  const base = createPackAnalysis(emptyInitialAnalyzeResult(), {
    fileOrFolderPath: "/d/pack.zip",
    isFolder: false,
    defaultPackName: "pack",
  });
  return { ...base, ...overrides };
}

function actions(archive: NativeArchive | null) {
  const lines: string[] = [];
  const source: ReadingSource = {
    archive,
    log: {
      debug: (message) => void lines.push(`DEBUG ${message}`),
      info: (message) => void lines.push(`INFO ${message}`),
    },
  };
  return { run: partReadings(source), lines };
}

describe("part readings", () => {
  it.each([
    ["importSkinPack", null, "No Pack Analysis found"],
    ["importSkinPack", {}, "Not a Skin Pack"],
    ["importSkinPack", { isSkinPack: true }, "No Zip File was imported"],
    ["importWorldPack", {}, "Not a World Pack"],
    ["importDynamicWorldPack", { isWorldPack: true }, "Not a Dynamic World Pack"],
    ["importBehaviorPack", {}, "No Behavior Pack found"],
    ["importResourcePack", {}, "No Resource Pack found"],
    ["importResourcePack", { hasResourcePack: true }, "No Zip File was imported"],
  ] as const)("%s refuses %j", async (name, overrides, message) => {
    const { run } = actions(null);
    const read = run[name](overrides === null ? null : analysis(overrides));
    await expect(read).rejects.toThrow(new RunError(message));
  });

  it("puts the prefix back only for a source with a Content folder", async () => {
    const BP = "Content/behavior_packs/BP/";
    const archive = await archiveOf({
      [`Top/${BP}manifest.json`]: '{"header": {"name": "Mine"}, "modules": []}',
    });
    const behaviorPack = { ...analysis().behaviorPack, path: BP, manifest: `${BP}manifest.json` };
    const { run, lines } = actions(archive);
    const read = async (hasContent: boolean) =>
      (
        await run.importBehaviorPack(
          analysis({ hasBehaviorPack: true, hasContent, pathToReplace: "Top/", behaviorPack }),
        )
      ).manifest.header.name;
    expect(await read(true)).toBe("Mine");
    expect(await read(false)).toBe("pack.name");
    expect(lines[0]).toBe("DEBUG [DEBUG] [import] [importBehaviorPack] → Importing Behavior Pack | ");
  });

  it("reads a folder source from disk even with an archive left from an earlier analysis", async () => {
    const shell = fakeShell();
    shell.files.file(
      "/packs/RP/manifest.json",
      '{"format_version": 1, "header": {"name": "Disk"}, "modules": []}',
    );
    connectStoreShell(shell);
    const resourcePack = { ...analysis().resourcePack, manifest: "manifest.json", folderName: "RP" };
    const { run, lines } = actions(await archiveOf({}));
    const result = await run.importResourcePack(
      analysis({ hasResourcePack: true, isFolder: true, fileOrFolderPath: "/packs/RP", resourcePack }),
    );
    expect(result).toMatchObject({ importType: "FOLDER", file: null, packName: "RP" });
    expect(result.manifest).toMatchObject({ format_version: 2, header: { name: "Disk" } });
    expect(lines.slice(0, 2)).toEqual([
      "INFO |IMPORT| Importing Resource Pack 1",
      "DEBUG [DEBUG] [import] [importResourcePack] → Importing Resource Pack | ",
    ]);
  });
});
