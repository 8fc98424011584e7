import { PART_NAMES, type PartName, type PreviewViewer } from "./skinViewer";

/** How far each part moves out in the exploded view, along its own x and y axes. */
const EXPLODED_OFFSETS: Readonly<Record<PartName, readonly [number, number]>> = {
  head: [0, 3],
  body: [0, 0],
  leftArm: [3, 0],
  rightArm: [-3, 0],
  leftLeg: [3, -2],
  rightLeg: [-3, -2],
};

export const STANDING_ZOOM = 0.9;
export const EXPLODED_ZOOM = 0.7;

/** Moves the parts out (`direction` 1) or back (-1). */
export function explode(viewer: PreviewViewer, direction: 1 | -1): void {
  for (const name of PART_NAMES) {
    const [x, y] = EXPLODED_OFFSETS[name];
    const part = viewer.parts[name];
    if (x !== 0) part.translateX(direction * x);
    if (y !== 0) part.translateY(direction * y);
  }
}

export function setTPose(viewer: PreviewViewer, on: boolean): void {
  viewer.parts.leftArm.rotation.z = on ? Math.PI / 2 : 0;
  viewer.parts.rightArm.rotation.z = on ? -Math.PI / 2 : 0;
}

export function setLayerVisible(
  viewer: PreviewViewer,
  layer: "innerLayer" | "outerLayer",
  visible: boolean,
): void {
  for (const name of PART_NAMES) viewer.parts[name][layer].visible = visible;
}
