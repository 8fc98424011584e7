import { useEffect, useRef } from "react";
import { useAppStore } from "@/store";
import type { Skin } from "@/model/types";
import { STANDING_ZOOM } from "./pose";
import { createPreviewViewer, type PreviewViewer } from "./skinViewer";

export const PREVIEW_BACKGROUND = "#24326A";

const fileUrls = new WeakMap<File, string>();

/** The address of a skin's texture: its own, else one made once for its file. */
export function skinTextureUrl(skin: Skin): string {
  if (skin.url_blob_path) return skin.url_blob_path;
  if (!skin.file) return "";
  let url = fileUrls.get(skin.file);
  if (!url) {
    url = URL.createObjectURL(skin.file);
    fileUrls.set(skin.file, url);
  }
  return url;
}

/** The canvas size for a width base: 1.3 × the base by 0.65 × the window's inner height. */
export function previewSize(widthBase: number): { width: number; height: number } {
  return { width: 1.3 * widthBase, height: 0.65 * window.innerHeight };
}

export interface SkinPreviewProps {
  width: number;
  setSkinViewer(viewer: PreviewViewer): void;
}

/** The 3D player model showing the selected skin. The viewer is made once and resized, never recreated. */
export function SkinPreview({ width, setSkinViewer }: SkinPreviewProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const viewer = useRef<PreviewViewer | null>(null);
  const model = useAppStore((state) => state.skin.model);
  const price = useAppStore((state) => state.skin.price);

  useEffect(() => {
    if (!canvas.current || viewer.current) return;
    const created = createPreviewViewer({
      canvas: canvas.current,
      ...previewSize(width),
      background: PREVIEW_BACKGROUND,
      zoom: STANDING_ZOOM,
    });
    viewer.current = created;
    const skin = useAppStore.getState().skin;
    created.loadSkin(skinTextureUrl(skin), skin.model).catch((error: unknown) => {
      useAppStore.getState().addError("[SkinPreview] → Error loading the skin texture | ", error);
    });
    setSkinViewer(created);
    // Made once for the page's lifetime; size changes are handled below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(
    () => () => {
      viewer.current?.dispose();
      viewer.current = null;
    },
    [],
  );

  const shownModel = useRef(model);
  useEffect(() => {
    if (!viewer.current || shownModel.current === model) return;
    shownModel.current = model;
    const skin = useAppStore.getState().skin;
    viewer.current.loadSkin(skinTextureUrl(skin), model).catch((error: unknown) => {
      useAppStore.getState().addError("[SkinPreview] → Error loading the skin texture | ", error);
    });
  }, [model]);

  useEffect(() => {
    void useAppStore.getState().saveProject();
  }, [model, price]);

  useEffect(() => {
    const size = previewSize(width);
    viewer.current?.setSize(size.width, size.height);
  }, [width]);

  return <canvas id="skin_container" ref={canvas} data-testid="skin-preview" />;
}
