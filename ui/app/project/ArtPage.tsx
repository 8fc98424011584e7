import { ArtSlot } from "@/components/art/ArtSlot";
import { MarketingArtGrid } from "@/components/art/MarketingArtGrid";
import { PanoramaField } from "@/components/art/PanoramaField";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";

/** The project's marketing images: key and partner art, and for packs other than skins the rest. */
export function ArtPage() {
  const project = useAppStore((state) => state.project);
  if (!project) return null;
  const { arts } = project;
  return (
    <div data-testid="page-art" className="mx-auto flex max-w-5xl flex-col gap-6 pb-24">
      <ArtSlot slotName="keyArt" art={arts.keyArt} />
      <ArtSlot slotName="partnerArt" art={arts.partnerArt} />
      {project.packType !== PackType.SKIN && (
        <>
          <div className="w-1/2 min-w-72">
            <ArtSlot slotName="packIcon" art={arts.packIcon} />
          </div>
          <MarketingArtGrid arts={arts.marketingArts} listName="marketingArts" />
          <PanoramaField art={arts.panorama} />
        </>
      )}
    </div>
  );
}
