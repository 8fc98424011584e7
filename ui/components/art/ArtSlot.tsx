import { ImagePlus } from "lucide-react";
import { DropZone, IMAGE_FORMATS } from "@/components/DropZone";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useAppStore } from "@/store";
import type { Art } from "@/model/types";
import { useT } from "@/store/useT";
import { ArtTip } from "./ArtTip";
import { artSource, HEADING, PANEL, showArtRefusal } from "./common";

export type ArtSlotKind = "keyArt" | "partnerArt" | "packIcon";

const SLOTS: Record<
  ArtSlotKind,
  { title: string; select: string; remove: string; tip: string; hint: string }
> = {
  keyArt: {
    title: "project.views.art.highResKeyArt",
    select: "project.views.art.selectHighResKeyArt",
    remove: "project.views.art.deleteHighResKeyArt",
    tip: "art.keyart",
    hint: "project.views.art.know_keyart",
  },
  partnerArt: {
    title: "project.views.art.highResPartnerArt",
    select: "project.views.art.selectHighResPartnerArt",
    remove: "project.views.art.deleteHighResPartnerArt",
    tip: "art.partnerart",
    hint: "project.views.art.know_partnerart",
  },
  packIcon: {
    title: "project.views.art.packIcon",
    select: "project.views.art.selectPackIcon",
    remove: "project.views.art.deletePackIcon",
    tip: "art.packIcon",
    hint: "project.views.art.know_packIcon",
  },
};

/** One image slot of the art page: the image with a delete button, or a drop zone. */
export function ArtSlot({ slotName, art }: { slotName: ArtSlotKind; art: Art | null }) {
  const t = useT();
  const onKeyArtFileChange = useAppStore((state) => state.onKeyArtFileChange);
  const deleteArt = useAppStore((state) => state.deleteArt);
  const texts = SLOTS[slotName];
  const zoneId = `art-dropzone-${slotName}`;
  const square = slotName === "packIcon";

  const upload = async (files: File[]) => {
    const result = await onKeyArtFileChange(files, slotName, "fileList");
    if (!result.success) showArtRefusal(t, result);
  };

  return (
    <section data-testid={`art-slot-${slotName}`} className={PANEL}>
      <h2 className={HEADING}>{t(texts.title)}</h2>
      {art ? (
        <img
          src={artSource(art)}
          alt={t(texts.title)}
          className={cn(
            "border-[3px] border-black bg-nearly-black object-contain",
            square ? "aspect-square w-full max-w-[512px]" : "aspect-video w-full",
          )}
        />
      ) : (
        <DropZone
          id={zoneId}
          label={t(texts.title)}
          formats={IMAGE_FORMATS}
          onUploadAction={(files) => void upload(files)}
          className={cn(
            "flex w-full items-center justify-center border-[3px] border-dashed border-white/40 bg-nearly-black/40 text-white/70 hover:border-white/80 hover:text-white",
            square ? "aspect-square max-w-[512px]" : "aspect-video",
          )}
        >
          <ImagePlus className="size-12" />
        </DropZone>
      )}
      <Button
        variant={art ? "destructive" : "raspberry"}
        data-testid={`art-slot-${slotName}-button`}
        className={cn("self-start border-[3px] border-black uppercase", square && "max-w-[512px]")}
        onClick={() => (art ? void deleteArt(slotName) : document.getElementById(zoneId)?.click())}
      >
        {t(art ? texts.remove : texts.select)}
      </Button>
      <ArtTip id={texts.tip} hint={texts.hint} showMe={slotName === "partnerArt"} />
    </section>
  );
}
