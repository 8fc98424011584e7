// The central store's state: every slice's part, each declared in a module of
// its own so that the slices share types without importing each other.
import type { StateCreator } from "zustand";
import type { ProjectArtSlice } from "./artState";
import type { BuildLogSlice } from "./buildLogState";
import type { ImportSlice } from "./importState";
import type { LanguageSlice } from "./languageState";
import type { PackagingSlice } from "./packagingState";
import type { PackResetSlice } from "./packResetState";
import type { ProjectSlice } from "./projectState";
import type { SessionSlice } from "./sessionState";
import type { SettingsSlice } from "./settingsState";
import type { SkinSlice } from "./skinState";
import type { UpdateSlice } from "./updateState";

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
