import { useState } from "react";
import { cn } from "@/components/ui/cn";
import { useT } from "@/store/useT";
import { TileCanvas } from "./TileCanvas";
import type { HomeTile, TileState } from "./tiles";

export interface PackTileProps {
  tile: HomeTile;
  state: TileState;
  onChoose: () => void;
}

/** One pack-type tile: its name tab and the animated picture. */
export function PackTile({ tile, state, onChoose }: PackTileProps) {
  const t = useT();
  const [hovered, setHovered] = useState(false);
  const { active, choosable, partOfCombination } = state;
  const name = t(tile.nameKey);

  return (
    <div className="flex flex-col items-stretch">
      <div
        title={name}
        className={cn(
          "mx-auto -mb-[3px] w-[90%] truncate border-[3px] border-b-0 border-black px-2 pt-0.5 text-center text-xs leading-5 font-extrabold tracking-wide text-white uppercase",
          // A tab outside the combination is dimmed by its colours, not by opacity, so its
          // 12-pixel text keeps a readable contrast while the tile can still be chosen.
          active ? "bg-raspberry" : partOfCombination ? "bg-slate-500" : "bg-slate-700 text-slate-300",
        )}
      >
        {name}
      </div>
      <button
        type="button"
        aria-label={name}
        aria-pressed={active}
        aria-disabled={!choosable}
        data-testid={`tile-${tile.packType}`}
        data-active={active}
        data-choosable={choosable}
        onClick={() => {
          if (choosable) onChoose();
        }}
        onPointerEnter={() => setHovered(true)}
        onPointerLeave={() => setHovered(false)}
        className={cn(
          "relative aspect-square w-full overflow-hidden border-[3px] border-black bg-white shadow-[6px_6px_0_0_rgb(12_22_36)] transition-[transform,box-shadow] duration-150 outline-none focus-visible:ring-4 focus-visible:ring-white",
          (choosable || active) && tile.accentClass,
          active && "border-4 border-nearly-black",
          choosable && "cursor-pointer hover:-translate-y-1 hover:shadow-[8px_10px_0_0_rgb(12_22_36)]",
          !choosable && "cursor-not-allowed opacity-50",
        )}
      >
        <TileCanvas folder={tile.folder} choosable={choosable} active={active} hovered={hovered} />
      </button>
    </div>
  );
}
