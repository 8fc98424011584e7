import type { StateCreator } from "zustand";
import type { ProjectArtSlice } from "./artSlice";
import type { BuildLogSlice } from "./buildLogSlice";
import type { ImportSlice } from "./importSlice";
import type { LanguageSlice } from "./languageSlice";
import type { PackagingSlice } from "./packagingSlice";
import type { PackResetSlice } from "./packResetSlice";
import type { ProjectSlice } from "./projectSlice";
import type { SessionSlice } from "./sessionSlice";
import type { SettingsSlice } from "./settingsSlice";
import type { SkinSlice } from "./skinSlice";
import type { UpdateSlice } from "./updateSlice";

/** The central store: every slice merged into one state. */
export type AppState = LanguageSlice &
  BuildLogSlice &
  ProjectSlice &
  SettingsSlice &
  SessionSlice &
  PackagingSlice &
  SkinSlice &
  ProjectArtSlice &
  ImportSlice &
  PackResetSlice &
  UpdateSlice;

/** How a slice is written: a function of the store's set/get returning its part of the state. */
export type SliceCreator<T> = StateCreator<AppState, [], [], T>;
