import { cn } from "@/components/ui/cn";

/** The frame of a pack card; a part that is not loaded draws it grey. */
export function cardClass(loaded: boolean): string {
  return cn(
    // As tall as its fields: every field and button shows without a scroll inside the card.
    "flex flex-col gap-3 border-[3px] border-black p-4 shadow-[6px_6px_0_0_rgb(12_22_36)]",
    loaded ? "bg-night-skye" : "bg-cold-gray",
  );
}

export function labelClass(loaded: boolean): string {
  return cn("text-sm font-semibold", loaded ? "text-white" : "text-inactive-gray");
}

/** Extra classes of a field on a card. */
export function fieldClass(loaded: boolean): string {
  return loaded ? "border-black bg-nearly-black/50" : "border-black bg-warm-gray text-inactive-gray";
}

export const CARD_BUTTON = "w-full border-[3px] border-black uppercase";

/** The version and the engine version side by side, their fields level whatever their labels' length. */
export const VERSION_ROW = "grid grid-cols-2 items-end gap-3";
