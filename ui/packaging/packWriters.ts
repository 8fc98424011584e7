import type { CheckResult } from "@/store/model/types";
import { packageAddonPack, packageSkinPack, packageTexturePack } from "./index";
import type { PackWriters } from "./writers";

// FIXME: Stands in for the world and dynamic-world writers until they are
// built; a run that needs one fails with this message rather than producing a
// package without its world.
export const WORLD_WRITER_UNAVAILABLE = "World packaging is not available yet";

async function worldWriterUnavailable(): Promise<CheckResult> {
  return { success: false, message: WORLD_WRITER_UNAVAILABLE };
}

/** The writers a run uses. */
export const packWriters: PackWriters = {
  packageSkinPack,
  packageTexturePack,
  packageAddonPack,
  packageWorldPack: worldWriterUnavailable,
  packageDynamicWorldPack: worldWriterUnavailable,
};
