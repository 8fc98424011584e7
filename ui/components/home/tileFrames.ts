import { TILE_FRAME_COUNT, tileFrameUrl } from "./tiles";

/** The frames of one tile, each fetched the first time it is asked for. */
export interface TileFrames {
  frame(index: number): HTMLImageElement;
  /** Fetches every frame not fetched yet, in order. */
  loadAll(): void;
  /** Drops the load handlers, so that no frame is drawn after the tile is gone. */
  dispose(): void;
}

function loadImage(url: string): HTMLImageElement {
  const image = new Image();
  image.decoding = "async";
  image.src = url;
  return image;
}

/**
 * A tile needs its first frame to be drawn; the other frames only once it
 * plays, so that the first paint waits for six pictures rather than 144.
 */
export function createTileFrames(
  folder: string,
  load: (url: string) => HTMLImageElement = loadImage,
): TileFrames {
  const images: (HTMLImageElement | undefined)[] = Array.from({ length: TILE_FRAME_COUNT });
  const frame = (index: number) => (images[index] ??= load(tileFrameUrl(folder, index)));
  return {
    frame,
    loadAll: () => {
      for (let index = 0; index < TILE_FRAME_COUNT; index++) frame(index);
    },
    dispose: () => {
      for (const image of images) if (image) image.onload = null;
    },
  };
}
