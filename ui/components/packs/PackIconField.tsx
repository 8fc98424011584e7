import { ImageOff, ImagePlus } from "lucide-react";
import { useState } from "react";
import { showArtRefusal } from "@/components/art/common";
import { DropZone, IMAGE_FORMATS } from "@/components/DropZone";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Spinner } from "@/components/ui/spinner";
import { useAppStore } from "@/store";
import { PackType, type PackCardKind } from "@/model/enums";
import { packOf } from "@/model/packForms";
import type { Art, Project } from "@/model/types";
import { useT } from "@/store/useT";
import { CARD_BUTTON } from "./styles";

export type PackIconSlot = "worldIcon" | "behaviorPackIcon" | "resourcePackIcon" | "textureIcon";

// Whose icon a field holds, for the name a screen reader gives its drop zone.
const OWNER: Record<PackIconSlot, string> = {
  worldIcon: "project.world",
  behaviorPackIcon: "common.bp",
  resourcePackIcon: "common.rp",
  textureIcon: "project.texturePack",
};

export interface PackIconFieldProps {
  type: PackIconSlot;
  art: Art | null;
  /** The world's own icon: no "Duplicate Default" for it. */
  isDefault?: boolean;
  typePack?: PackCardKind;
}

const WORLD_TYPES: readonly PackType[] = [PackType.WORLD, PackType.DYNAMIC_WORLD];

/** Whether the icon can be changed: a world needs its identity, a pack its engine version. */
export function isIconEnabled(project: Project | null, type: PackIconSlot, typePack?: PackCardKind): boolean {
  if (typePack === "ADDON") return true;
  if (!project) return false;
  const kind: PackCardKind = typePack ?? (project.worldPack ? "WORLD" : "DYNAMIC_WORLD");
  switch (type) {
    case "worldIcon":
      // No identity yet, or no world at all: nothing to give an icon to.
      return Boolean(packOf(project, kind, "world")?.manifest?.header?.uuid);
    case "behaviorPackIcon":
      return packOf(project, kind, "behaviorPack")?.manifest?.header?.min_engine_version !== undefined;
    case "resourcePackIcon":
      return (
        !WORLD_TYPES.includes(project.packType) ||
        packOf(project, kind, "resourcePack")?.manifest?.header?.min_engine_version !== undefined
      );
    default:
      return true;
  }
}

/** An icon of a pack with its load, delete and duplicate buttons. */
export function PackIconField({ type, art, isDefault, typePack }: PackIconFieldProps) {
  const t = useT();
  const enabled = useAppStore((state) => isIconEnabled(state.project, type, typePack));
  const hasWorldIcon = useAppStore((state) => Boolean(state.project?.arts.worldIcon));
  const [busy, setBusy] = useState(false);
  const zoneId = `pack-icon-${type}`;
  const wide = type === "worldIcon";

  const upload = async (files: File[]) => {
    if (!enabled) return;
    setBusy(true);
    try {
      const result = await useAppStore.getState().onKeyArtFileChange(files, type, "fileList");
      if (!result.success) showArtRefusal(t, result, { id: result.message });
    } finally {
      setBusy(false);
    }
  };

  const source = art ? art.url_blob_path || art.virtual_path : "";
  // On a card the icon sits beside its buttons, so that the card fits the window.
  const onCard = typePack !== undefined;
  // Beside the icon a long label (French, Spanish) wraps rather than running out of its button.
  const buttonClass = cn(CARD_BUTTON, onCard && "h-auto min-h-9 whitespace-normal text-xs");
  return (
    <div
      data-testid={`pack-icon-${type}`}
      className={cn("flex items-center gap-3", onCard ? "flex-row" : "flex-col")}
    >
      <div
        className={cn(
          "relative flex shrink-0 items-center justify-center border-[3px] border-black bg-nearly-black/60",
          wide ? (onCard ? "aspect-video w-28" : "aspect-video w-full max-w-64") : "size-[70px]",
        )}
      >
        {art ? (
          source ? (
            <img src={source} alt={t("project.views.art.packIcon")} className="size-16 object-contain" />
          ) : (
            <ImageOff aria-hidden className="size-16 p-3 text-warm-gray" />
          )
        ) : (
          <DropZone
            id={zoneId}
            label={`${t("project.views.art.packIcon")}: ${t(OWNER[type])}`}
            formats={IMAGE_FORMATS}
            disabled={!enabled}
            onUploadAction={(files) => void upload(files)}
            className="flex size-full items-center justify-center text-white/70 hover:text-white"
          >
            <ImagePlus className="size-8" />
          </DropZone>
        )}
        {busy && (
          <div className="absolute inset-0 flex items-center justify-center bg-nearly-black/80">
            <Spinner className="text-white" />
          </div>
        )}
      </div>
      <div className="flex w-full min-w-0 flex-col gap-3">
        <Button
          variant="night-skye"
          data-testid={`pack-icon-${type}-button`}
          className={buttonClass}
          disabled={!enabled}
          onClick={() =>
            art ? void useAppStore.getState().deleteArt(type) : document.getElementById(zoneId)?.click()
          }
        >
          {t(art ? "project.views.art.deletePackIcon" : "project.views.art.loadPackIcon")}
        </Button>
        {!isDefault && hasWorldIcon && (
          <Button
            variant="night-skye"
            data-testid={`pack-icon-${type}-duplicate`}
            className={buttonClass}
            disabled={!enabled}
            onClick={() => void useAppStore.getState().duplicateDefaultIcon(type)}
          >
            {t("project.views.art.duplicateDefault")}
          </Button>
        )}
      </div>
    </div>
  );
}
