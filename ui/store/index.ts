import { create } from "zustand";
import { createArtFileActions } from "@/packaging/artFiles";
import { createProjectArtSlice } from "./artSlice";
import { createBuildLogSlice } from "./buildLogSlice";
import { createLanguageSlice } from "./languageSlice";
import { createPackagingSlice } from "./packagingSlice";
import { createProjectSlice } from "./projectSlice";
import { createSessionSlice } from "./sessionSlice";
import { createSettingsSlice } from "./settingsSlice";
import { createSkinSlice } from "./skinSlice";
import type { AppState } from "./types";

export type { AppState } from "./types";

/** The one central store of the user interface. Persistence is explicit, never automatic. */
export const useAppStore = create<AppState>()((...a) => ({
  ...createLanguageSlice(...a),
  ...createBuildLogSlice(...a),
  ...createProjectSlice(...a),
  ...createSettingsSlice(...a),
  ...createSessionSlice(...a),
  ...createPackagingSlice(...a),
  ...createArtFileActions(a[0], a[1]),
  ...createSkinSlice(...a),
  ...createProjectArtSlice(...a),
}));
