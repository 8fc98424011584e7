import type { Art } from "@/model/types";

import { MARKETING_ART_DIR, STORE_ART_DIR } from "@/packaging/layout";

export { MARKETING_ART_DIR, STORE_ART_DIR };

/** The art files of a package, one kind per slot or list. */
export type ArtFileKind =
  "keyArt" | "thumbnail" | "partnerArt" | "packIcon" | "panorama" | "marketingArt" | "storeArt";

/** A folder of the staging folder ("" is the staging folder itself) and a name ending; "#" is the index. */
type Place = readonly [folder: string, suffix: string];

const PLACES: Readonly<Record<ArtFileKind, { draft: Place; final: Place }>> = {
  keyArt: {
    draft: [STORE_ART_DIR, "_MarketingKeyArt.jpg"],
    final: [MARKETING_ART_DIR, "_MarketingKeyArt.jpg"],
  },
  thumbnail: { draft: [STORE_ART_DIR, "_Thumbnail_0.jpg"], final: [STORE_ART_DIR, "_Thumbnail_0.jpg"] },
  partnerArt: { draft: ["", "_PartnerArt.jpg"], final: [MARKETING_ART_DIR, "_PartnerArt.jpg"] },
  packIcon: { draft: ["", "_packicon_0.jpg"], final: [STORE_ART_DIR, "_packicon_0.jpg"] },
  // The store listing wants the panorama without an index; the written file still carries one.
  panorama: { draft: ["", "_panorama_0.jpg"], final: [STORE_ART_DIR, "_panorama.jpg"] },
  marketingArt: {
    draft: ["", "_MarketingScreenshot_#.jpg"],
    final: [MARKETING_ART_DIR, "_MarketingScreenshot_#.jpg"],
  },
  storeArt: { draft: ["", "_screenshot_#.jpg"], final: [STORE_ART_DIR, "_screenshot_#.jpg"] },
};

function place([folder, suffix]: Place, name: string, index: number): string {
  const file = name + suffix.replace("#", String(index));
  return folder ? `${folder}/${file}` : file;
}

/** Where an art is first written, relative to the staging folder. */
export function draftArtPath(kind: ArtFileKind, name: string, index = 0): string {
  return place(PLACES[kind].draft, name, index);
}

/** Where an art ends up in the package, relative to the staging folder. */
export function finalArtPath(kind: ArtFileKind, name: string, index = 0): string {
  return place(PLACES[kind].final, name, index);
}

/** Favourites first; the order within the favourites and within the others is kept. */
export function favoritesFirst(arts: readonly Art[]): Art[] {
  return [...arts.filter((art) => art.favorite === true), ...arts.filter((art) => art.favorite !== true)];
}
