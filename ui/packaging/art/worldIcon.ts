// A Marketplace world icon is 800 × 450. An imported world brings its own icon,
// which the import takes without the size check a dropped icon passes, so the
// package looks at it once more before the world writer copies it.
import { downscaleImage, readImageSize, type ArtImage } from "@/lib/image";
import type { Art, Project } from "@/model/types";

export const WORLD_ICON_WIDTH = 800;
export const WORLD_ICON_HEIGHT = 450;
/** The size a refusal names, as the art rules write it. */
export const WORLD_ICON_SIZE_TEXT = "800 x 450px";

/** What packaging does with the world icon. */
export type WorldIconFit =
  /** A world icon of the right size, or none to look at. */
  | { kind: "fits" }
  /** The icon was of another size: one made from the key art takes its place. */
  | { kind: "remade"; icon: Art; fileName: string; size: string }
  /** The icon is of another size and there is no key art to make one from. */
  | { kind: "wrongSize"; fileName: string; size: string };

export interface WorldIconSources {
  /** The icon the world brought into the staging folder, with its name; null when there is none. */
  readStaged(): Promise<PackagedIcon | null>;
  /** Draws the key art at the world icon's size; the image helpers by default. */
  fromKeyArt?: (keyArt: Art) => Promise<ArtImage>;
}

const fromKeyArtByDefault = (keyArt: Art) =>
  downscaleImage(keyArt, WORLD_ICON_WIDTH, WORLD_ICON_HEIGHT, "image/jpeg");

/** An icon's bytes and the name a refusal calls it by. */
export interface PackagedIcon {
  bytes: Uint8Array;
  fileName: string;
}

/** The icon the package would carry; null when it carries none. */
async function packagedIcon(project: Project, sources: WorldIconSources): Promise<PackagedIcon | null> {
  const icon = project.arts.worldIcon;
  if (icon?.file instanceof Blob) {
    const bytes = new Uint8Array(await icon.file.arrayBuffer());
    return { bytes, fileName: icon.file.name || "world icon" };
  }
  // Without an icon of the project's own the writer keeps the one the world brought.
  if (icon) return null;
  return sources.readStaged();
}

/**
 * Whether the world icon the project would package is 800 × 450; when it is
 * of another size, one made from the key art (as a key art makes it on the
 * art page), or the refusal's words when the project has no key art. A
 * project without a world, or an icon whose size cannot be read, fits.
 */
export async function fitWorldIcon(project: Project, sources: WorldIconSources): Promise<WorldIconFit> {
  const world = project.worldPack?.world ?? project.dynamicWorldPack?.world;
  if (!world) return { kind: "fits" };
  const packaged = await packagedIcon(project, sources);
  const size = packaged ? readImageSize(packaged.bytes) : null;
  if (!packaged || !size || (size.width === WORLD_ICON_WIDTH && size.height === WORLD_ICON_HEIGHT)) {
    return { kind: "fits" };
  }
  const sizeText = `${size.width} x ${size.height}px`;
  const keyArt = project.arts.keyArt;
  if (!keyArt?.file) return { kind: "wrongSize", fileName: packaged.fileName, size: sizeText };
  const made = await (sources.fromKeyArt ?? fromKeyArtByDefault)(keyArt);
  // A new picture of the project's own: no file on disk is its yet.
  const icon: Art = { ...made, path: "", local_path: "" };
  return { kind: "remade", icon, fileName: packaged.fileName, size: sizeText };
}
