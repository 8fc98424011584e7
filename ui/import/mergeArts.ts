// The art of a merged project: the open project's art, replaced or extended by the import's.
import type { ArtListSlot, SingleArtSlot } from "@/model/artRules";
import type { Art, Arts, Project } from "@/model/types";
import { storeLog } from "@/store/peers";
import type { AppState } from "@/store/types";
import { intoWorldTemplate } from "./worldTemplatePath";

const hasWorld = (project: Project) => project.worldPack != null || project.dynamicWorldPack != null;

/**
 * The merged arts: a new record with the open project's art, each slot the
 * import fills replaced (the open art and its file deleted first) and the
 * screenshot lists extended. The open project's own record is not changed.
 */
export async function mergeArts(get: () => AppState, imported: Arts, merged: Project): Promise<Arts> {
  const log = storeLog(get);
  const open = get().project;
  if (!open) return { ...imported };

  const own = open.arts;
  const result: Arts = {
    ...own,
    marketingArts: [...(own.marketingArts ?? [])],
    storeArts: [...(own.storeArts ?? [])],
  };

  const replace = async (slot: SingleArtSlot, art: Art) => {
    try {
      await get().deleteArt(slot);
    } catch (error) {
      log.warn(`[merge] [mergeArts] → Failed to delete ${slot} | `, error);
    }
    result[slot] = art;
  };
  const single = async (slot: SingleArtSlot) => {
    const art = imported[slot];
    if (art) await replace(slot, art);
  };
  const list = (slot: ArtListSlot) => {
    const arts = imported[slot] ?? [];
    if (arts.length > 0) result[slot] = [...(own[slot] ?? []), ...arts];
  };

  for (const slot of ["keyArt", "partnerArt", "panorama"] as const) await single(slot);
  list("marketingArts");
  list("storeArts");
  for (const slot of ["packIcon", "thumbnail", "worldIcon"] as const) await single(slot);

  for (const slot of ["resourcePackIcon", "behaviorPackIcon"] as const) {
    const icon = imported[slot];
    if (!icon) continue;
    const path = icon.path ?? "";
    await replace(slot, { ...icon, path: hasWorld(merged) ? intoWorldTemplate(path) : path });
  }
  if (imported.textureIcon) {
    await replace("textureIcon", { ...imported.textureIcon, path: imported.textureIcon.path ?? "" });
  }
  return result;
}
