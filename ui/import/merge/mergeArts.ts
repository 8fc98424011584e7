// The art of a merged project: the open project's art, replaced or extended by the import's.
import type { ArtListSlot, SingleArtSlot } from "@/model/artRules";
import type { Art, Arts, Project } from "@/model/types";
import { intoWorldTemplate } from "./worldTemplatePath";

/** The merged arts, and the open project's slots whose art (and file) the import replaces. */
export interface MergedArts {
  arts: Arts;
  /** In the order their art is to be deleted. */
  replaced: SingleArtSlot[];
}

const hasWorld = (project: Project) => project.worldPack != null || project.dynamicWorldPack != null;

/**
 * The merged arts: a new record with the open project's art, each slot the
 * import fills replaced and the screenshot lists extended. The open
 * project's own record is not changed; deleting the replaced art's files is
 * the caller's, before the merged project takes the open one's place.
 */
export function mergeArts(open: Project | null, imported: Arts, merged: Project): MergedArts {
  if (!open) return { arts: { ...imported }, replaced: [] };

  const own = open.arts;
  const arts: Arts = {
    ...own,
    marketingArts: [...(own.marketingArts ?? [])],
    storeArts: [...(own.storeArts ?? [])],
  };
  const replaced: SingleArtSlot[] = [];

  const replace = (slot: SingleArtSlot, art: Art) => {
    replaced.push(slot);
    arts[slot] = art;
  };
  const single = (slot: SingleArtSlot) => {
    const art = imported[slot];
    if (art) replace(slot, art);
  };
  const list = (slot: ArtListSlot) => {
    const added = imported[slot] ?? [];
    if (added.length > 0) arts[slot] = [...(own[slot] ?? []), ...added];
  };

  for (const slot of ["keyArt", "partnerArt", "panorama"] as const) single(slot);
  list("marketingArts");
  list("storeArts");
  for (const slot of ["packIcon", "thumbnail", "worldIcon"] as const) single(slot);

  for (const slot of ["resourcePackIcon", "behaviorPackIcon"] as const) {
    const icon = imported[slot];
    if (!icon) continue;
    const path = icon.path ?? "";
    replace(slot, { ...icon, path: hasWorld(merged) ? intoWorldTemplate(path) : path });
  }
  if (imported.textureIcon) {
    replace("textureIcon", { ...imported.textureIcon, path: imported.textureIcon.path ?? "" });
  }
  return { arts, replaced };
}
