import type { Skin } from "@/model/types";

/** Options of the 3D skin viewer; the preview takes its own settings. */
export interface SkinViewerOptions {
  model: "default" | "slim";
  pixelRatio: number | "match-device";
  background: string;
}

export const DEFAULT_SKIN_VIEWER_OPTIONS: Readonly<SkinViewerOptions> = Object.freeze({
  model: "slim",
  pixelRatio: "match-device",
  background: "#17181C",
});

export interface SkinSlice {
  /** The skin of the form and the preview; a placeholder while no real skin is selected. */
  skin: Skin;
  /** The skin last picked for renaming; Enter belongs to its name field while set. */
  editingSkin: Skin | null;
  options: SkinViewerOptions;
  /** Selects the skin and writes it into the list and the texts (matched by texture address). */
  updateSkin(skin: Skin): void;
  setEditingSkin(skin: Skin | null): void;
  /** Rewrites `skins.json` from the current list. */
  refreshSkinsJson(): Promise<void>;
  /** With `remove` true, takes the skin out of the pack; otherwise does nothing. */
  updateSkinFile(skin: Skin, remove?: boolean): Promise<void>;
}
