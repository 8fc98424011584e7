import { create } from "zustand";
import { connectErrorState } from "@/lib/error/handleUIError";
import { createProjectArtSlice } from "./artSlice";
import { createBuildLogSlice } from "./buildLogSlice";
import { createImportSlice } from "./importSlice";
import { createLanguageSlice } from "./languageSlice";
import { createPackagingSlice } from "./packagingSlice";
import { createPackResetSlice } from "./packResetSlice";
import { createProjectSlice } from "./projectSlice";
import { createSessionSlice } from "./sessionSlice";
import { createSettingsSlice } from "./settingsSlice";
import { createSkinSlice } from "./skinSlice";
import { createUpdateSlice } from "./updateSlice";
import type { AppState } from "./state/appState";

export type { AppState } from "./state/appState";

/** The one central store of the user interface. Persistence is explicit, never automatic. */
export const useAppStore = create<AppState>()((...a) => ({
  ...createLanguageSlice(...a),
  ...createBuildLogSlice(...a),
  ...createProjectSlice(...a),
  ...createSettingsSlice(...a),
  ...createSessionSlice(...a),
  ...createPackagingSlice(...a),
  ...createSkinSlice(...a),
  ...createProjectArtSlice(...a),
  ...createImportSlice(...a),
  ...createPackResetSlice(...a),
  ...createUpdateSlice(...a),
}));

// Unexpected failures land in the build log and speak the user's language.
connectErrorState(() => useAppStore.getState());
