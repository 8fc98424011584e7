import {
  packageAddonPack,
  packageDynamicWorldPack,
  packageSkinPack,
  packageTexturePack,
  packageWorldPack,
} from "./index";
import type { PackWriters } from "./writers";

/** The writers a run uses. */
export const packWriters: PackWriters = {
  packageSkinPack,
  packageTexturePack,
  packageAddonPack,
  packageWorldPack,
  packageDynamicWorldPack,
};
