import { ImagePlus, Mouse } from "lucide-react";
import { useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import { DropZone, IMAGE_FORMATS } from "@/components/DropZone";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useAppStore } from "@/store";
import type { Art } from "@/model/types";
import { useT } from "@/store/useT";
import { artSource, HEADING, PANEL, showArtRefusal } from "./common";

const ZONE_ID = "panorama-dropzone";
/** The strip moves faster than the mouse, so a short drag crosses the wide picture. */
const DRAG_SPEED = 1.5;

/** The middle scroll position of the strip. */
function middleOf(strip: HTMLElement): number {
  return Math.floor((strip.scrollWidth - strip.clientWidth) / 2);
}

/** The panorama in a strip that is dragged sideways, starting in the middle. */
function PanoramaStrip({ art }: { art: Art }) {
  const t = useT();
  const strip = useRef<HTMLDivElement>(null);
  const press = useRef<{ x: number; scroll: number } | null>(null);
  const [moved, setMoved] = useState(false);
  const source = artSource(art);

  const centre = () => {
    const element = strip.current;
    if (element) element.scrollLeft = middleOf(element);
  };
  useLayoutEffect(centre, [source]);

  const drag = (event: MouseEvent<HTMLDivElement>) => {
    const element = strip.current;
    if (!press.current || !element) return;
    element.scrollLeft = press.current.scroll - DRAG_SPEED * (event.clientX - press.current.x);
  };

  return (
    <div className="relative">
      <div
        ref={strip}
        data-testid="panorama-strip"
        className="h-[300px] cursor-grab overflow-x-auto overflow-y-hidden border-[3px] border-black bg-nearly-black select-none active:cursor-grabbing"
        onMouseDown={(event) => {
          press.current = { x: event.clientX, scroll: strip.current?.scrollLeft ?? 0 };
        }}
        onMouseMove={drag}
        onMouseUp={() => (press.current = null)}
        onMouseLeave={() => (press.current = null)}
        onScroll={(event) => {
          if (event.currentTarget.scrollLeft !== middleOf(event.currentTarget)) setMoved(true);
        }}
      >
        <img
          src={source}
          alt={t("project.views.art.panorama")}
          draggable={false}
          onLoad={centre}
          className="h-full w-[2000px] max-w-none object-cover"
        />
      </div>
      <div
        data-testid="panorama-hint"
        className={cn(
          "pointer-events-none absolute inset-x-0 bottom-3 mx-auto flex w-fit items-center gap-2 bg-nearly-black/80 px-3 py-1 text-sm text-white transition-opacity duration-500",
          moved && "opacity-0",
        )}
      >
        <Mouse className="size-4" />
        {t("project.views.art.dragToMove")}
      </div>
    </div>
  );
}

/** The panorama of a world: the draggable strip, or a drop zone when there is none. */
export function PanoramaField({ art }: { art: Art | null }) {
  const t = useT();
  const onKeyArtFileChange = useAppStore((state) => state.onKeyArtFileChange);
  const deleteArt = useAppStore((state) => state.deleteArt);

  const upload = async (files: File[]) => {
    const result = await onKeyArtFileChange(files, "panorama", "fileList");
    if (!result.success) showArtRefusal(t, result);
  };

  return (
    <section data-testid="panorama-field" className={PANEL}>
      <h2 className={HEADING}>{t("project.views.art.panorama")}</h2>
      {art ? (
        <PanoramaStrip art={art} />
      ) : (
        <DropZone
          id={ZONE_ID}
          label={t("project.views.art.panorama")}
          formats={IMAGE_FORMATS}
          onUploadAction={(files) => void upload(files)}
          className="flex h-[300px] w-full items-center justify-center border-[3px] border-dashed border-white/40 bg-nearly-black/40 text-white/70 hover:border-white/80 hover:text-white"
        >
          <ImagePlus className="size-12" />
        </DropZone>
      )}
      <Button
        variant={art ? "destructive" : "raspberry"}
        data-testid="panorama-button"
        className="self-start border-[3px] border-black uppercase"
        onClick={() => (art ? void deleteArt("panorama") : document.getElementById(ZONE_ID)?.click())}
      >
        {t(art ? "project.views.art.deletePanorama" : "project.views.art.selectPanorama")}
      </Button>
    </section>
  );
}
