import { ProjectAuthorsSelectedType } from "@/model/enums";
import type { Manifest, ManifestMetadata, PackPart, Project, Settings, WorldPack } from "@/model/types";

export type AuthorSettings = Pick<
  Settings,
  "projectMetadataAuthors" | "projectMetadataAuthorsSelectedType" | "projectMetadataUrl"
>;

/** The author list a manifest gets, from its stored list and the settings' list and rule. */
export function combineAuthors(
  stored: readonly string[] | undefined,
  fromSettings: readonly string[],
  rule: ProjectAuthorsSelectedType | string,
): string[] {
  if (!Array.isArray(stored)) return [...fromSettings];
  switch (rule) {
    case ProjectAuthorsSelectedType.MERGE: {
      const seen = new Set<string>();
      const merged: string[] = [];
      for (const name of [...stored, ...fromSettings]) {
        if (typeof name !== "string" || name.trim() === "") continue;
        const folded = name.toLowerCase();
        if (seen.has(folded)) continue;
        seen.add(folded);
        merged.push(name);
      }
      return merged;
    }
    case ProjectAuthorsSelectedType.KEEP:
      return stored.length === 0 && fromSettings.length > 0 ? [...fromSettings] : [...stored];
    default:
      // An empty settings list names nobody: the creator's own authors stay.
      return fromSettings.length === 0 ? [...stored] : [...fromSettings];
  }
}

interface MetadataRule {
  /** Metadata is made for a manifest that has none. */
  create: boolean;
  /** "product_type" is set to "addon" as well. */
  addon: boolean;
}

function applyTo(manifest: Manifest | undefined, settings: AuthorSettings, rule: MetadataRule): void {
  if (!manifest) return;
  const stored = manifest.metadata;
  if (!stored && !rule.create) return;
  // Spreading keeps the stored members' positions and appends the missing ones in this order.
  const metadata: ManifestMetadata = {
    ...stored,
    authors: combineAuthors(
      stored?.authors,
      settings.projectMetadataAuthors ?? [],
      settings.projectMetadataAuthorsSelectedType,
    ),
    // An empty address in the settings never replaces the manifest's own.
    url: settings.projectMetadataUrl || (stored?.url ?? ""),
  };
  if (rule.addon) metadata.product_type = "addon";
  manifest.metadata = metadata;
}

const ONLY_EXISTING: MetadataRule = { create: false, addon: false };

function applyToWorld(group: WorldPack | null, settings: AuthorSettings): void {
  if (!group) return;
  for (const part of [group.world, group.resourcePack, group.behaviorPack]) {
    applyTo(part?.manifest, settings, ONLY_EXISTING);
  }
}

/** Puts the settings' authors and address into the project's manifests, in place. */
export function applyAuthorMetadata(project: Project, settings: AuthorSettings): void {
  applyToWorld(project.worldPack, settings);
  applyToWorld(project.dynamicWorldPack, settings);
  applyTo(project.skinPack?.manifest, settings, ONLY_EXISTING);
  applyTo(project.texturePack?.manifest, settings, { create: true, addon: false });
  const addon = project.addonPack as Partial<Record<"behaviorPack" | "resourcePack", PackPart>> | null;
  applyTo(addon?.behaviorPack?.manifest, settings, { create: true, addon: true });
  applyTo(addon?.resourcePack?.manifest, settings, { create: true, addon: true });
}

/** The project with the settings' authors and address in its manifests (changed in place), as a new record. */
export function fixProjectMetadata<P extends Project | null>(project: P, settings: AuthorSettings): P {
  if (!project) return project;
  applyAuthorMetadata(project, settings);
  return { ...project };
}
