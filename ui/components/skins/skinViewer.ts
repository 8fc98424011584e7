import { SkinViewer } from "skinview3d";
import type { SkinModel } from "@/model/types";

export const PART_NAMES = ["head", "body", "leftArm", "rightArm", "leftLeg", "rightLeg"] as const;
export type PartName = (typeof PART_NAMES)[number];

/** One part of the player model; units are texture pixels of the 64-pixel layout, x to the player's left, y up. */
export interface PreviewPart {
  readonly innerLayer: { visible: boolean };
  readonly outerLayer: { visible: boolean };
  readonly rotation: { z: number };
  /** Moves along the part's own axes. */
  translateX(distance: number): unknown;
  translateY(distance: number): unknown;
}

/** What the skin page uses of the 3D viewer. */
export interface PreviewViewer {
  loadSkin(url: string, model: SkinModel): Promise<void>;
  setBackground(color: string): void;
  zoom: number;
  /** Back to the front view. */
  resetCamera(): void;
  setSize(width: number, height: number): void;
  readonly parts: Readonly<Record<PartName, PreviewPart>>;
  dispose(): void;
}

export interface PreviewViewerOptions {
  canvas: HTMLCanvasElement;
  width: number;
  height: number;
  background: string;
  zoom: number;
}

interface LayerMaterial {
  transparent: boolean;
  alphaTest: number;
  side: number;
  needsUpdate: boolean;
}

interface LayerMaterials {
  layer1Material?: LayerMaterial;
  layer1MaterialBiased?: LayerMaterial;
}

// The renderer's value for drawing both faces of a material.
const DOUBLE_SIDE = 2;

// The base layer gets the outer layer's settings, so transparent base pixels leave holes.
function drawBaseLayerLikeOuter(viewer: SkinViewer): void {
  const skin = viewer.playerObject.skin as unknown as LayerMaterials;
  for (const material of [skin.layer1Material, skin.layer1MaterialBiased]) {
    if (!material) continue;
    material.transparent = true;
    material.alphaTest = 0.00001;
    material.side = DOUBLE_SIDE;
    material.needsUpdate = true;
  }
}

/** A WebGL player-skin viewer on the canvas. */
export function createPreviewViewer(options: PreviewViewerOptions): PreviewViewer {
  const viewer = new SkinViewer({
    canvas: options.canvas,
    width: options.width,
    height: options.height,
    background: options.background,
    zoom: options.zoom,
  });
  drawBaseLayerLikeOuter(viewer);
  const skin = viewer.playerObject.skin;
  const parts: Record<PartName, PreviewPart> = {
    head: skin.head,
    body: skin.body,
    leftArm: skin.leftArm,
    rightArm: skin.rightArm,
    leftLeg: skin.leftLeg,
    rightLeg: skin.rightLeg,
  };
  return {
    loadSkin: (url, model) => viewer.loadSkin(url, { model }),
    setBackground: (color) => {
      viewer.background = color;
    },
    get zoom() {
      return viewer.zoom;
    },
    set zoom(value: number) {
      viewer.zoom = value;
    },
    resetCamera: () => viewer.resetCameraPose(),
    setSize: (width, height) => viewer.setSize(width, height),
    parts,
    dispose: () => viewer.dispose(),
  };
}
