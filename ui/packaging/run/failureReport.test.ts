import { describe, expect, it } from "vitest";
import {
  describeFileFailure,
  describeLogLine,
  packagingProblems,
  packOfFile,
  recordingCommandFailures,
  type FileFailure,
} from "./failureReport";
import { InvalidVersionError } from "@/packaging/writers/manifestVersions";

const OUT = "/data/Projects/p/out";

describe("the failure view's words", () => {
  it.each([
    ["Content/skin_pack/manifest.json", "home.skinPack"],
    ["Content/world_template/manifest.json", "common.worldPack"],
    ["Content/world_template/db/CURRENT", "common.worldPack"],
    ["Content/world_template/behavior_packs/BP/manifest.json", "common.bp"],
    ["Content/world_template/resource_packs/RP/pack_icon.png", "common.rp"],
    ["Content/behavior_packs/BP/manifest.json", "common.bp"],
    ["Content/resource_packs/Glow/manifest.json", "common.rp"],
    ["Marketing Art/Keep_MarketingKeyArt.jpg", "pack.failure.art"],
    ["Content", "pack.failure.package"],
  ])("%s belongs to %s", (file, pack) => {
    expect(packOfFile(file)).toBe(pack);
  });

  it.each([
    ["Is a directory", { reasonKey: "pack.failure.reasons.folderInTheWay" }],
    ["Directory not empty", { reasonKey: "pack.failure.reasons.folderInTheWay" }],
    ["Permission denied", { reasonKey: "pack.failure.reasons.notAllowed" }],
    ["No space left on device", { reasonKey: "pack.failure.reasons.diskFull" }],
    ["Too many open files", { reason: "Too many open files" }],
    // The system's words that name a file name it inside the package.
    [
      `cannot write ${OUT}/Content/skin_pack/a.png: Too many open files`,
      {
        reason: "cannot write Content/skin_pack/a.png: Too many open files",
      },
    ],
  ])("a write refused with %j names the file inside the package", (reason, told) => {
    const failure = { operation: "write" as const, path: `${OUT}/Content/skin_pack/manifest.json`, reason };
    expect(describeFileFailure(failure, OUT)).toEqual({
      pack: "home.skinPack",
      what: "pack.failure.write",
      file: "Content/skin_pack/manifest.json",
      ...told,
    });
  });

  it("reads a log line without its tags, the staging folder or a stack", () => {
    const line =
      '[ERROR] [saveAllArts] [packagePack] → Failed to save art at /data/Projects/p/out/Store Art/K.jpg |  {\n  "name": "Error",\n  "message": "cannot write /data/Projects/p/out/Store Art/K.jpg: Read-only file system",\n  "stack": "Error: at index.js:1:2"\n}';
    expect(describeLogLine(line, OUT)).toEqual({
      pack: "pack.failure.package",
      what: "pack.failure.other",
      reason: "Failed to save art at Store Art/K.jpg: cannot write Store Art/K.jpg: Read-only file system",
    });
  });

  it("tells each error line by the file failures just before it, or in its own words", () => {
    const logs = [
      { type: "INFO", message: "[INFO] start" },
      {
        type: "ERROR",
        message: "[ERROR] [saveManifest] [packageWorldPack] → Failed to save the Map Pack Manifest",
      },
      { type: "ERROR", message: "[ERROR] [saveIcon] [packageWorldPack] → Failed to save the World Icon" },
      {
        type: "ERROR",
        message:
          '[ERROR] [packaging] [handlePackaging] → Found Unknown Error while packaging |  {\n  "name": "Error",\n  "message": "Failed to save World File"\n}',
      },
      { type: "ERROR", message: "[ERROR] [packaging] [packageProject] → Error while packaging world Pack" },
    ];
    const failure = {
      failure: {
        operation: "write" as const,
        path: `${OUT}/Content/world_template/manifest.json`,
        reason: "Is a directory",
      },
      at: 1,
    };
    expect(packagingProblems(logs, [failure], undefined, OUT)).toEqual([
      {
        pack: "common.worldPack",
        what: "pack.failure.write",
        file: "Content/world_template/manifest.json",
        reasonKey: "pack.failure.reasons.folderInTheWay",
      },
      { pack: "common.worldPack", what: "pack.failure.other", reason: "Failed to save the World Icon" },
      { pack: "pack.failure.package", what: "pack.failure.other", reason: "Failed to save World File" },
    ]);
  });

  it("names the version that stopped a run", () => {
    const stopped = new Error("Error while packaging world Pack", {
      cause: new InvalidVersionError("behavior pack header.version", [1, 2]),
    });
    expect(packagingProblems([], [], stopped, OUT)).toEqual([
      {
        pack: "common.bp",
        what: "pack.failure.version",
        file: "manifest.json",
        reason: "header.version = [1,2]",
      },
    ]);
  });

  it("tells a folder in the way of a file once, though clearing its place failed first", () => {
    const path = `${OUT}/Content/world_template/world_icon.jpeg`;
    const failures = [
      { failure: { operation: "remove" as const, path, reason: "Directory not empty" }, at: 0 },
      { failure: { operation: "write" as const, path, reason: "Is a directory" }, at: 0 },
    ];
    const logs = [{ type: "ERROR", message: "[ERROR] [saveIcon] [packageWorldPack] → Failed to save icon" }];
    expect(packagingProblems(logs, failures, undefined, OUT)).toEqual([
      {
        pack: "common.worldPack",
        what: "pack.failure.write",
        file: "Content/world_template/world_icon.jpeg",
        reasonKey: "pack.failure.reasons.folderInTheWay",
      },
    ]);
  });

  it("records a failed language file edit as the write of that file, whatever path the native side names", async () => {
    const recorded: FileFailure[] = [];
    const path = `${OUT}/Content/world_template/texts/en_US.lang`;
    const invoke = recordingCommandFailures(
      (command) =>
        Promise.reject(new Error(`cannot read /real${command === "zip" ? "/a.zip" : path}: Is a directory`)),
      (failure) => recorded.push(failure),
    );

    await expect(invoke("edit_lang_file", { path, edits: [] })).rejects.toThrow("Is a directory");
    await expect(invoke("zip", { path })).rejects.toThrow();
    expect(recorded).toEqual([{ operation: "write", path, reason: "Is a directory" }]);
  });
});
