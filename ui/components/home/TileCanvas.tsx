import { useEffect, useRef } from "react";
import { whenFirstPainted } from "@/lib/startup/firstPaint";
import { TILE_FRAME_COUNT } from "./tiles";
import { TileAnimator } from "./tileAnimator";
import { createTileFrames } from "./tileFrames";

export interface TileCanvasProps {
  folder: string;
  choosable: boolean;
  active: boolean;
  /** Becomes true while the pointer is over the tile. */
  hovered: boolean;
}

/** The animated picture of a tile, filling it. */
export function TileCanvas({ folder, choosable, active, hovered }: TileCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const animatorRef = useRef<TileAnimator | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const frames = createTileFrames(folder);
    let active = true;
    // The other frames once the page is on screen.
    void whenFirstPainted().then(() => active && frames.loadAll());

    const draw = (frame: number) => {
      canvas.dataset.frame = String(frame);
      const image = frames.frame(frame);
      if (!image.complete || image.naturalWidth === 0) {
        // Drawn as soon as it arrives, unless another frame was asked for meanwhile.
        image.onload = () => {
          if (canvas.dataset.frame === String(frame)) draw(frame);
        };
        return;
      }
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
      const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const context = canvas.getContext("2d");
      if (!context) return;
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = "high";
      context.clearRect(0, 0, width, height);
      context.drawImage(image, 0, 0, width, height);
    };

    const animator = new TileAnimator({ frameCount: TILE_FRAME_COUNT, show: draw });
    animatorRef.current = animator;
    draw(0);
    return () => {
      animator.dispose();
      animatorRef.current = null;
      active = false;
      frames.dispose();
    };
  }, [folder]);

  useEffect(() => {
    animatorRef.current?.update(choosable, active);
  }, [folder, choosable, active]);

  useEffect(() => {
    const animator = animatorRef.current;
    if (!animator) return;
    if (hovered) animator.pointerEnter();
    else animator.pointerLeave();
  }, [folder, hovered]);

  return <canvas ref={canvasRef} aria-hidden className="size-full" data-testid="tile-canvas" />;
}
