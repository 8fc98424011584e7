import type { SliceCreator } from "./types";

// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface BuildLogSlice {}

export const createBuildLogSlice: SliceCreator<BuildLogSlice> = () => ({});
