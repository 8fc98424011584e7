import {
  closestCenter,
  DndContext,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { arrayMove, rectSortingStrategy, SortableContext, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Plus, Store } from "lucide-react";
import { useState } from "react";
import { DropZone, IMAGE_FORMATS } from "@/components/DropZone";
import { useModals } from "@/components/modals/modalContext";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Spinner } from "@/components/ui/spinner";
import { toast } from "@/components/ui/toaster";
import { useAppStore } from "@/store";
import { MAX_FAVOURITE_SCREENSHOTS } from "@/model/artRules";
import type { Art } from "@/model/types";
import { useT } from "@/store/useT";
import { artSource, HEADING, PANEL, showArtRefusal } from "./common";

/** A hold of 150 ms starts a drag; moving 5 pixels before that cancels it. */
const DRAG_ACTIVATION = { delay: 150, tolerance: 5 };

export interface MarketingArtTileProps {
  art: Art;
  position: number;
  onFavourite: () => void;
  onDelete: () => void;
  onOpen: () => void;
}

/** One screenshot of the grid; dragged to reorder. */
export function MarketingArtTile({ art, position, onFavourite, onDelete, onOpen }: MarketingArtTileProps) {
  const t = useT();
  const { listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: art.url_blob_path,
  });
  return (
    <li
      ref={setNodeRef}
      data-testid={`marketing-tile-${position}`}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      className={cn(
        "flex touch-none flex-col gap-2 border-[3px] border-black bg-nearly-black/60 p-2",
        isDragging && "z-20 opacity-80 shadow-[6px_6px_0_0_rgb(12_22_36)]",
      )}
      {...listeners}
    >
      <div className="relative">
        <img
          src={artSource(art)}
          alt={`Marketing Art N°${position}`}
          className="aspect-video w-full cursor-zoom-in object-cover"
          onClick={onOpen}
        />
        {art.favorite && (
          <span
            data-testid="favourite-badge"
            className="absolute top-1 right-1 border-2 border-black bg-warning p-1 text-nearly-black"
          >
            <Store className="size-4" />
          </span>
        )}
      </div>
      <div className="flex gap-2">
        <Button
          size="sm"
          variant={art.favorite ? "secondary" : "accent"}
          className="flex-1 border-2 border-black"
          onClick={onFavourite}
        >
          {t(art.favorite ? "project.ounfavorite" : "project.favorite")}
        </Button>
        <Button size="sm" variant="destructive" className="flex-1 border-2 border-black" onClick={onDelete}>
          {t("project.delete")}
        </Button>
      </div>
    </li>
  );
}

/** The marketing screenshots: favourites, order, deletion and the add tile. */
export function MarketingArtGrid({ arts, listName }: { arts: Art[]; listName: "marketingArts" }) {
  const t = useT();
  const { openImageModal } = useModals();
  const onUploadMultipleArtFiles = useAppStore((state) => state.onUploadMultipleArtFiles);
  const toggleFavouriteMarketingArt = useAppStore((state) => state.toggleFavouriteMarketingArt);
  const moveArt = useAppStore((state) => state.moveArt);
  const deleteArt = useAppStore((state) => state.deleteArt);
  const [uploading, setUploading] = useState(false);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: DRAG_ACTIVATION }));

  // The local copy shows a change at once and follows the project's list when that changes.
  const [local, setLocal] = useState(arts);
  const [source, setSource] = useState(arts);
  if (source !== arts) {
    setSource(arts);
    setLocal(arts);
  }

  const favourite = (index: number) => {
    const art = local[index];
    if (!art) return;
    const favourites = local.filter((entry) => entry.favorite).length;
    if (!art.favorite && favourites >= MAX_FAVOURITE_SCREENSHOTS) {
      toast.error(t("project.views.art.errors.favoriteScreenshotsLimit"), { closeButton: true });
      return;
    }
    setLocal(local.map((entry, at) => (at === index ? { ...entry, favorite: !entry.favorite } : entry)));
    toggleFavouriteMarketingArt(index);
  };

  const remove = (index: number) => {
    setLocal(local.filter((_, at) => at !== index));
    void deleteArt(listName, index);
  };

  const upload = async (files: File[]) => {
    setUploading(true);
    try {
      const failures = await onUploadMultipleArtFiles(files, listName, "fileList");
      for (const failure of failures) showArtRefusal(t, failure);
    } finally {
      setUploading(false);
    }
  };

  const dragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = local.findIndex((art) => art.url_blob_path === active.id);
    const to = local.findIndex((art) => art.url_blob_path === over.id);
    if (from === -1 || to === -1) return;
    setLocal(arrayMove(local, from, to));
    moveArt(listName, from, to);
  };

  const sources = local.map(artSource);

  return (
    <section data-testid="marketing-grid" className={PANEL}>
      <h2 className={HEADING}>{t("project.views.art.highResScreenshots")}</h2>
      <p className="text-sm text-white/85">{t("project.views.art.favoriteScreenshotsInstruction")}</p>
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={dragEnd}>
        <SortableContext items={local.map((art) => art.url_blob_path)} strategy={rectSortingStrategy}>
          <ul className="grid grid-cols-3 gap-3">
            {local.map((art, index) => (
              <MarketingArtTile
                key={art.url_blob_path}
                art={art}
                position={index + 1}
                onFavourite={() => favourite(index)}
                onDelete={() => remove(index)}
                onOpen={() => openImageModal(artSource(art), sources)}
              />
            ))}
            <li>
              <DropZone
                id="marketing-dropzone"
                label={t("project.views.art.addScreenshots")}
                formats={IMAGE_FORMATS}
                onUploadAction={(files) => void upload(files)}
                className="flex aspect-video h-full min-h-24 w-full items-center justify-center border-[3px] border-dashed border-white/40 bg-nearly-black/40 text-white/70 hover:border-white/80 hover:text-white"
              >
                {uploading ? <Spinner className="size-10" /> : <Plus className="size-12" />}
              </DropZone>
            </li>
          </ul>
        </SortableContext>
      </DndContext>
    </section>
  );
}
