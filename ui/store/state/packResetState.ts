/** The part a world or pack card empties. */
export type ResetKind = "BEHAVIOR_PACK" | "RESOURCE_PACK" | "WORLD" | "DYNAMIC_WORLD";

export interface PackResetSlice {
  /** Empties a part of the open project: its icons, its staging folder and its record; no save. */
  resetWorld(kind: ResetKind): Promise<boolean>;
  /** Empties the texture pack: its staging folder, its record and its icon slot; no save. */
  resetTexture(): Promise<boolean>;
}
