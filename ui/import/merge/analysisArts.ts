// The project's art slots as an import analysis found them.
import { LogManager } from "@/lib/log/LogManager";
import { createEmptyArts } from "@/model/defaults";
import type { Art, Arts, PackAnalysis } from "@/model/types";
import type { ArtReference, IconReference } from "@/model/analysis";

const TAG = "|IMPORT + [processArts()]|";

/** An art record for a file the analysis found; its bytes are read later. */
export function createArtFromAnalyzeArt(reference: ArtReference): Art {
  return { path: reference.path, virtual_path: reference.path, url_blob_path: "", file: null };
}

/** The number a screenshot's file name ends with before its extension ("shot_3.png" → 3), or null. */
function screenshotNumber(path: string): number | null {
  const match = /(\d+)\.\w+$/.exec(path);
  return match ? Number.parseInt(match[1], 10) : null;
}

/**
 * The screenshots ordered by their numbers. Unnumbered ones keep their places,
 * and the numbered ones are sorted among the places they held, so the order
 * does not depend on how the engine's sort meets an inconsistent comparison.
 */
function orderScreenshots(arts: Art[]): Art[] {
  const numbered = arts
    .map((art, index) => ({ art, index, number: screenshotNumber(art.path) }))
    .filter((entry): entry is { art: Art; index: number; number: number } => entry.number !== null);
  const slots = numbered.map((entry) => entry.index);
  const sorted = [...numbered].sort((a, b) => a.number - b.number);
  const result = [...arts];
  slots.forEach((slot, i) => (result[slot] = sorted[i].art));
  return result;
}

function marketingArt(reference: ArtReference): Art {
  const number = screenshotNumber(reference.path);
  return { ...createArtFromAnalyzeArt(reference), favorite: number !== null && number <= 9 };
}

// Icons come from the analysis with their bytes already attached; a copy keeps
// the project's slot apart from the analysis record it also stores.
const icon = (reference: IconReference | ArtReference | null | undefined): Art | null =>
  reference ? ({ ...reference } as Art) : null;

const optionalArt = (reference: ArtReference | null | undefined): Art | null =>
  reference ? createArtFromAnalyzeArt(reference) : null;

/** Every art slot filled from the analysis where it found a file. */
export function processArts(analysis: PackAnalysis): Arts {
  const arts = createEmptyArts();
  const found = analysis.arts;
  void LogManager.debug(TAG, "Processing arts of the analysis", found);

  arts.keyArt = optionalArt(found?.keyArt);
  arts.partnerArt = optionalArt(found?.partnerArt);
  arts.panorama = optionalArt(found?.panorama);
  arts.packIcon = optionalArt(found?.packIcon);
  arts.thumbnail = optionalArt(found?.thumbnail);
  void LogManager.debug(TAG, "Key art, partner art, panorama, pack icon and thumbnail", arts);

  arts.marketingArts = orderScreenshots((found?.marketingArts ?? []).map(marketingArt));
  void LogManager.debug(TAG, "Marketing arts", arts.marketingArts);
  arts.storeArts = (found?.storeArts ?? []).map(createArtFromAnalyzeArt);
  void LogManager.debug(TAG, "Store arts", arts.storeArts);

  arts.worldIcon = icon(analysis.worldPackFilePaths?.world_icon);
  arts.resourcePackIcon = icon(analysis.resourcePack?.packIcon ?? found?.resourcePackIcon);
  arts.textureIcon = icon(found?.textureIcon);
  arts.behaviorPackIcon = icon(analysis.behaviorPack?.packIcon ?? found?.behaviorPackIcon);
  void LogManager.debug(TAG, "World, resource pack, texture and behavior pack icons", arts);
  return arts;
}
