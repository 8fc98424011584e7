import { useEffect, useRef } from "react";
import type { Skin } from "@/model/types";
import { EXPLODED_ZOOM, explode, setLayerVisible, setTPose, STANDING_ZOOM } from "./pose";
import type { PreviewViewer } from "./skinViewer";

export interface PoseSwitches {
  tpose: boolean;
  exposed: boolean;
  bodyLayer: boolean;
  armorLayer: boolean;
}

export interface SkinPoseControllerProps extends PoseSwitches {
  skinViewer: PreviewViewer | null;
  skin: Skin;
}

/** Applies the one switch that changed to the viewer's model. */
export function applyPoseChange(viewer: PreviewViewer, before: PoseSwitches, now: PoseSwitches): void {
  if (now.exposed !== before.exposed && now.bodyLayer) {
    explode(viewer, now.exposed ? 1 : -1);
    if (now.exposed) viewer.zoom = EXPLODED_ZOOM;
  }
  if (now.tpose !== before.tpose) {
    if (now.exposed) explode(viewer, -1);
    setTPose(viewer, now.tpose);
    viewer.resetCamera();
    if (now.exposed) {
      explode(viewer, 1);
      viewer.zoom = EXPLODED_ZOOM;
    }
  }
  if (now.bodyLayer !== before.bodyLayer && !now.exposed) {
    setLayerVisible(viewer, "innerLayer", now.bodyLayer);
    viewer.zoom = now.bodyLayer ? STANDING_ZOOM : EXPLODED_ZOOM;
  }
  if (now.armorLayer !== before.armorLayer) setLayerVisible(viewer, "outerLayer", now.armorLayer);
}

/** Draws nothing: turns the page's pose switches into changes of the viewer's model. */
export function SkinPoseController({
  skinViewer,
  tpose,
  exposed,
  bodyLayer,
  armorLayer,
}: SkinPoseControllerProps) {
  const previous = useRef<PoseSwitches>({ tpose, exposed, bodyLayer, armorLayer });

  useEffect(() => {
    const now = { tpose, exposed, bodyLayer, armorLayer };
    const before = previous.current;
    previous.current = now;
    if (skinViewer) applyPoseChange(skinViewer, before, now);
  }, [skinViewer, tpose, exposed, bodyLayer, armorLayer]);

  return null;
}
