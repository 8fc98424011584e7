// Completion of read manifests and the manifests used when none can be read.
import type { Manifest, ManifestModule } from "@/model/types";
import { getUUIDs } from "@/lib/uuid";
import { parseGameJson } from "@/lib/gameJson";

/** The parts whose manifest the part reader reads. */
export type ManifestPart = "behavior" | "resource" | "world" | "dynamicWorld";

/** The uuids a read asks for: the header's and the modules'. */
export interface ManifestUuids {
  header: string;
  module: string;
}

/** Two fresh uuids for a read: the header's and the modules'. */
export async function manifestUuids(): Promise<ManifestUuids> {
  try {
    const [header = "", module = ""] = await getUUIDs(2);
    return { header, module };
  } catch {
    // The writers ask again for every empty uuid when the project is packaged.
    return { header: "", module: "" };
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const MODULE_TYPE: Record<ManifestPart, string> = {
  behavior: "data",
  resource: "resources",
  world: "world_template",
  dynamicWorld: "world_template",
};

export function fallbackManifest(part: ManifestPart, uuids: ManifestUuids): Manifest {
  const common = {
    name: "pack.name",
    description: "pack.description",
    uuid: uuids.header,
    version: [1, 0, 0],
  };
  const modules: ManifestModule[] = [{ type: MODULE_TYPE[part], uuid: uuids.module, version: [1, 0, 0] }];
  switch (part) {
    case "behavior":
    case "resource":
      return {
        format_version: 2,
        header: { ...common, min_engine_version: [1, 20, 0] },
        modules,
        dependencies: [],
        metadata: {},
        ...(part === "resource" ? { capabilities: [] } : {}),
      };
    case "world":
    case "dynamicWorld":
      return {
        format_version: 2,
        header: {
          ...common,
          base_game_version: [1, 20, 0],
          lock_template_options: true,
          ...(part === "dynamicWorld" ? { allow_random_seed: true } : {}),
        },
        modules,
        metadata: {},
      };
  }
}

export function fallbackSkinManifest(uuids: ManifestUuids): Manifest {
  return {
    format_version: 1,
    header: { name: "Default Skin Pack", uuid: uuids.header, version: [1, 0, 0] },
    modules: [{ version: [1, 0, 0], type: "skin_pack", uuid: uuids.module }],
    metadata: {},
  };
}

/** Thrown for a manifest that is read but is no manifest the program can work with. */
export class ManifestError extends Error {
  override name = "ManifestError";
}

const DOTTED_VERSION = /^\d+\.\d+\.\d+$/;

/** "1.2.3", as newer formats allow, as the integer list the program works with; anything else as it is. */
function versionList(version: unknown): unknown {
  return typeof version === "string" && DOTTED_VERSION.test(version.trim())
    ? version.trim().split(".").map(Number)
    : version;
}

/** The parsed text as a manifest with a header record and a module list; throws `ManifestError` otherwise. */
function asManifest(text: string): Manifest {
  const parsed: unknown = parseGameJson(text);
  if (!isRecord(parsed) || !isRecord(parsed.header) || !Array.isArray(parsed.modules)) {
    throw new ManifestError("The manifest has no header or no module list");
  }
  if (!parsed.modules.every(isRecord)) throw new ManifestError("A module of the manifest is not a record");
  if ("dependencies" in parsed && !Array.isArray(parsed.dependencies)) {
    throw new ManifestError("The manifest's dependencies are not a list");
  }
  if (
    "capabilities" in parsed &&
    !(Array.isArray(parsed.capabilities) && parsed.capabilities.every((entry) => typeof entry === "string"))
  ) {
    throw new ManifestError("The manifest's capabilities are not a list of names");
  }
  const header = parsed.header;
  for (const key of ["version", "min_engine_version", "base_game_version"]) {
    if (key in header) header[key] = versionList(header[key]);
  }
  for (const module of parsed.modules as Record<string, unknown>[]) {
    if ("version" in module) module.version = versionList(module.version);
  }
  return parsed as unknown as Manifest;
}

const blank = (value: unknown): boolean => value === undefined || value === null || value === "";

/**
 * A read manifest with what the program relies on filled in: the header's
 * uuid, name and description, and a uuid for every module (all the same one).
 * Throws on text that is no such manifest.
 */
export function completeManifest(text: string, uuids: ManifestUuids): Manifest {
  const manifest = asManifest(text);
  const { header } = manifest;
  if (blank(header.uuid)) header.uuid = uuids.header;
  if (blank(header.name)) header.name = "pack.name";
  if (blank(header.description)) header.description = "pack.description";
  for (const module of manifest.modules) {
    if (isRecord(module) && blank(module.uuid)) module.uuid = uuids.module;
  }
  return manifest;
}

/**
 * A read skin-pack manifest completed as skin packs need it: the header's uuid
 * and name, and a uuid for the first module only. Throws on text that is no
 * such manifest.
 */
export function completeSkinManifest(text: string, uuids: ManifestUuids): Manifest {
  const manifest = asManifest(text);
  const { header } = manifest;
  if (blank(header.uuid)) header.uuid = uuids.header;
  const first: unknown = manifest.modules[0];
  if (isRecord(first) && blank(first.uuid)) first.uuid = uuids.module;
  if (blank(header.name)) header.name = "pack.name";
  return manifest;
}
