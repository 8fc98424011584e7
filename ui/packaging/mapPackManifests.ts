import type { Manifest, ManifestModule, PackPart } from "@/model/types";
import { getUUIDs } from "@/lib/uuid";
import { addRequiredHeaderFields, projectEngineVersion } from "./manifestValidity";
import { dedupeDependencies, normalizeVersionNumbers } from "./manifestVersions";

/** A world part with its packs (`WorldPack`) or an add-on's two packs (`AddonPack`). */
export interface MapPackGroup {
  world?: PackPart | null;
  behaviorPack?: PackPart | null;
  resourcePack?: PackPart | null;
}

type UuidSource = (count: number) => Promise<string[]>;

function normalizeModuleVersion(module: ManifestModule | undefined): void {
  if (module) module.version = normalizeVersionNumbers(module.version);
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
  header.version = normalizeVersionNumbers(header.version);
  if (header.base_game_version !== undefined) {
    header.base_game_version = normalizeVersionNumbers(header.base_game_version);
  }
}

async function normalizePack(manifest: Manifest, uuids: UuidSource): Promise<void> {
  // The pair is asked for even when no uuid is missing.
  const [first = "", second = ""] = await uuids(2);
  const header = manifest.header;
  if (!header.uuid) header.uuid = first;
  header.version = normalizeVersionNumbers(header.version);
  if (header.min_engine_version !== undefined) {
    header.min_engine_version = normalizeVersionNumbers(header.min_engine_version);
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
  const link = { uuid: target.header.uuid, version: normalizeVersionNumbers(target.header.version) };
  const at = dependencies.findIndex((entry) => entry?.uuid !== undefined && entry.uuid === link.uuid);
  if (at < 0) dependencies.push(link);
  else dependencies[at] = { ...dependencies[at], ...link };
  manifest.dependencies = dependencies;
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
  if (group.world) await normalizeWorld(group.world.manifest, uuids);
  const behavior = group.behaviorPack?.manifest;
  const resource = group.resourcePack?.manifest;
  if (behavior) await normalizePack(behavior, uuids);
  if (resource) await normalizePack(resource, uuids);
  const engine = projectEngineVersion(group.world?.manifest, [behavior, resource]);
  if (behavior) addRequiredHeaderFields(behavior, engine);
  if (resource) addRequiredHeaderFields(resource, engine);
  if (behavior && resource) {
    linkTo(behavior, resource);
    linkTo(resource, behavior);
    behavior.dependencies = dedupeDependencies(behavior.dependencies ?? []);
    resource.dependencies = dedupeDependencies(resource.dependencies ?? []);
  }
}
