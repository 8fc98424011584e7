// Test helpers of the pack writers: a fake shell, recorded logs and a project.
import { createEmptyArts, createEmptyPaths } from "@/model/defaults";
import type { Art, Project } from "@/model/types";
import { connectStoreShell } from "@/lib/ports";
import { APP_DATA, fakeShell, type FakeShell } from "@/lib/testing/fakeShell";

export const PROJECT_UUID = "9b2f6a1e-3c4d-4e5f-8a9b-0c1d2e3f4a5b";
export const OUT = `${APP_DATA}/Projects/${PROJECT_UUID}/out`;

export interface WriterRun {
  shell: FakeShell;
  errors: [string, ...unknown[]][];
  infos: string[];
  flagged: boolean[];
  addError: (message: string, ...values: unknown[]) => void;
  addInfo: (message: string, ...values: unknown[]) => void;
  setPackagingError: (value: boolean) => void;
  /** The file's text parsed as JSON. */
  json(path: string): unknown;
}

/**
 * A desktop shell over a fake tree (with an empty `out/`) whose extraction
 * brings only what a test's own command drops, and the manifest every packed
 * part holds.
 */
export function writerRun(commands: FakeShell["commands"] = {}): WriterRun {
  const extract = commands.decompress_zip_file ?? (() => true);
  const shell = fakeShell({
    ...commands,
    decompress_zip_file: async (args) => {
      const answer = await extract(args);
      const manifest = `${String(args?.fileTargetPath).replace(/\/+$/, "")}/manifest.json`;
      if (answer === true && shell.files.bytes(manifest) === undefined) shell.files.file(manifest, "{}");
      return answer;
    },
  });
  connectStoreShell(shell);
  const run: WriterRun = {
    shell,
    errors: [],
    infos: [],
    flagged: [],
    addError: (message, ...values) => void run.errors.push([message, ...values]),
    addInfo: (message) => void run.infos.push(message),
    setPackagingError: (value) => void run.flagged.push(value),
    json: (path) => JSON.parse(shell.files.text(path) ?? "null"),
  };
  return run;
}

export function iconArt(bytes: number[], path = "/icons/icon.png"): Art {
  return {
    url_blob_path: "",
    file: new File([new Uint8Array(bytes)], "icon.png", { type: "image/png" }),
    path,
    virtual_path: "",
  };
}

/** A project with no parts; tests add the ones they need. */
export function bareProject(fields: Partial<Project> = {}): Project {
  return {
    uuid: PROJECT_UUID,
    packType: "none",
    addonPack: null,
    dateCreated: 0,
    dateUpdated: 0,
    worldPack: null,
    dynamicWorldPack: null,
    skinPack: null,
    texturePack: null,
    arts: createEmptyArts(),
    paths: createEmptyPaths(),
    packAnalysis: null,
    initialAnalyzeResult: null,
    creationType: "new",
    ...fields,
  };
}
