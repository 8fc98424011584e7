import type { Manifest, ManifestModule, PackPart } from "@/model/types";
import { getUUIDs } from "@/lib/uuid";
import { addRequiredHeaderFields, projectEngineVersion } from "./manifestValidity";
import { dedupeDependencies, InvalidVersionError, normalizeVersionNumbers } from "./manifestVersions";
import { versionTriple } from "@/model/versions";

/** A world part with its packs (`WorldPack`) or an add-on's two packs (`AddonPack`). */
export interface MapPackGroup {
  world?: PackPart | null;
  behaviorPack?: PackPart | null;
  resourcePack?: PackPart | null;
}

type UuidSource = (count: number) => Promise<string[]>;

function normalizeModuleVersion(module: ManifestModule | undefined): void {
  if (module) module.version = normalizeVersionNumbers(module.version, "modules[0].version");
}

async function normalizeWorld(manifest: Manifest, uuids: UuidSource): Promise<void> {
  const header = manifest.header;
  const module = manifest.modules?.[0];
  const headerUuid = header.uuid ?? "";
  const moduleUuid = module?.uuid ?? "";
  if (headerUuid === "" || moduleUuid === "" || headerUuid === moduleUuid) {
    const [first = "", second = ""] = await uuids(2);
    header.uuid = first;
    if (module) module.uuid = second;
  }
  normalizeModuleVersion(module);
  header.version = normalizeVersionNumbers(header.version, "header.version");
  if (header.base_game_version !== undefined) {
    header.base_game_version = normalizeVersionNumbers(header.base_game_version, "header.base_game_version");
  }
}

async function normalizePack(manifest: Manifest, uuids: UuidSource): Promise<void> {
  // The pair is asked for even when no uuid is missing.
  const [first = "", second = ""] = await uuids(2);
  const header = manifest.header;
  if (!header.uuid) header.uuid = first;
  header.version = normalizeVersionNumbers(header.version, "header.version");
  if (header.min_engine_version !== undefined && !isEmptyVersion(header.min_engine_version)) {
    header.min_engine_version = normalizeVersionNumbers(
      header.min_engine_version,
      "header.min_engine_version",
    );
  }
  const module = manifest.modules?.[0];
  if (module) {
    normalizeModuleVersion(module);
    if (!module.uuid) module.uuid = second;
  }
}

/**
 * Links `manifest` to `target`'s header: an existing dependency on the target
 * is brought up to date in its place, otherwise the link is added. Script
 * modules (`module_name`) and other packs the pack depends on stay as they are.
 */
function linkTo(manifest: Manifest, target: Manifest): void {
  const dependencies = Array.isArray(manifest.dependencies) ? manifest.dependencies : [];
  const link = {
    uuid: target.header.uuid,
    version: normalizeVersionNumbers(target.header.version, "header.version"),
  };
  const at = dependencies.findIndex((entry) => entry?.uuid !== undefined && entry.uuid === link.uuid);
  if (at < 0) dependencies.push(link);
  else dependencies[at] = { ...dependencies[at], ...link };
  manifest.dependencies = dependencies;
}

const isEmptyVersion = (version: unknown): boolean =>
  (Array.isArray(version) || typeof version === "string") && version.length === 0;

/**
 * Throws on the first version of the group that is not three integers, before
 * any manifest is changed: such a version is refused, never written.
 */
function assertVersions(group: MapPackGroup): void {
  const parts: [string, PackPart | null | undefined, "base_game_version" | "min_engine_version"][] = [
    ["world", group.world, "base_game_version"],
    ["behavior pack", group.behaviorPack, "min_engine_version"],
    ["resource pack", group.resourcePack, "min_engine_version"],
  ];
  for (const [name, part, engineKey] of parts) {
    const manifest = part?.manifest;
    if (!manifest) continue;
    const versions: [string, unknown][] = [
      ["header.version", manifest.header.version],
      ["modules[0].version", manifest.modules?.[0]?.version],
    ];
    const engine = manifest.header[engineKey];
    // A pack's empty engine version is filled in below where its format needs one.
    if (engine !== undefined && !(engineKey === "min_engine_version" && isEmptyVersion(engine))) {
      versions.push([`header.${engineKey}`, engine]);
    }
    for (const [field, version] of versions) {
      // A manifest without modules has no module version to write.
      if (field.startsWith("modules") && !manifest.modules?.[0]) continue;
      if (!versionTriple(version)) throw new InvalidVersionError(`${name} ${field}`, version);
    }
  }
}

/**
 * Gives the group's manifests their uuids, integer versions and the header
 * fields their format requires, in place, and, when it holds both packs,
 * makes each pack depend on the other.
 */
export async function normalizeMapPackManifests(
  group: MapPackGroup,
  uuids: UuidSource = getUUIDs,
): Promise<void> {
  assertVersions(group);
  if (group.world) await normalizeWorld(group.world.manifest, uuids);
  const behavior = group.behaviorPack?.manifest;
  const resource = group.resourcePack?.manifest;
  if (behavior) await normalizePack(behavior, uuids);
  if (resource) await normalizePack(resource, uuids);
  const engine = projectEngineVersion(group.world?.manifest, [behavior, resource]);
  for (const [name, manifest] of [
    ["behavior pack", behavior],
    ["resource pack", resource],
  ] as const) {
    if (!manifest) continue;
    addRequiredHeaderFields(manifest, engine);
    const written = manifest.header.min_engine_version;
    if (written !== undefined && !versionTriple(written)) {
      throw new InvalidVersionError(`${name} header.min_engine_version`, written);
    }
  }
  if (behavior && resource) {
    linkTo(behavior, resource);
    linkTo(resource, behavior);
    behavior.dependencies = dedupeDependencies(behavior.dependencies ?? []);
    resource.dependencies = dedupeDependencies(resource.dependencies ?? []);
  }
}
