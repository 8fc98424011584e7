import { DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { cn } from "@/components/ui/cn";
import type { Skin } from "@/model/types";

/** Height of one row in pixels; the list scrolls by it. */
const ROW_HEIGHT = 40;
const FOCUS_DELAY_MS = 300;

export interface SkinListProps {
  skinList: readonly Skin[];
  selectedSkin: Skin;
  /** Whether a placeholder is selected: nothing can be renamed then. */
  placeholderSelected: boolean;
  handleSkinClick(skin: Skin): void;
  onReorderSkins(from: number, to: number): void;
  onChangeSkinName(name: string): void;
}

/** The source and destination indexes of a drop, or null when the drop moves nothing. */
export function dropIndexes(
  ids: readonly string[],
  activeId: string | number,
  overId: string | number | undefined,
): [number, number] | null {
  if (overId === undefined || activeId === overId) return null;
  const from = ids.indexOf(String(activeId));
  const to = ids.indexOf(String(overId));
  return from < 0 || to < 0 ? null : [from, to];
}

export function selectedIndex(skinList: readonly Skin[], selected: Skin): number {
  return skinList.findIndex((skin) => skin.url_blob_path === selected.url_blob_path);
}

function Coin({ price }: { price: Skin["price"] }) {
  const free = price === "free";
  return (
    <svg
      viewBox="0 0 16 16"
      className={cn("size-4 shrink-0", free ? "text-green-500" : "text-yellow-400")}
      role="img"
      aria-label={free ? "free" : "paid"}
    >
      <circle cx="8" cy="8" r="6.5" fill="currentColor" stroke="black" strokeWidth="1" />
      <circle cx="8" cy="8" r="3.5" fill="none" stroke="black" strokeOpacity="0.45" strokeWidth="1" />
      {free && <line x1="2.5" y1="13.5" x2="13.5" y2="2.5" stroke="black" strokeWidth="1.6" />}
    </svg>
  );
}

interface RowProps {
  skin: Skin;
  selected: boolean;
  renaming: boolean;
  onClick(): void;
  onChangeName(name: string): void;
  onRenameEnd(): void;
}

function SkinRow({ skin, selected, renaming, onClick, onChangeName, onRenameEnd }: RowProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: skin.file_path,
  });
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!renaming) return;
    const timer = setTimeout(() => field.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [renaming]);

  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      data-testid="skin-row"
      aria-selected={selected}
      onClick={onClick}
      className={cn(
        "flex h-10 shrink-0 cursor-pointer items-center gap-2 border-b border-black/60 px-2 text-sm select-none",
        selected ? "bg-raspberry text-white" : "bg-night-skye/70 hover:bg-h-night-skye",
        isDragging && "relative z-10 opacity-80",
      )}
    >
      <button
        type="button"
        title="Drag handle"
        className="cursor-grab touch-none text-white/70 active:cursor-grabbing"
        {...attributes}
        {...listeners}
      >
        <GripVertical className="size-4" />
      </button>
      {renaming ? (
        <input
          ref={field}
          aria-label="Skin name"
          value={skin.name}
          onChange={(event) => onChangeName(event.target.value)}
          onBlur={onRenameEnd}
          onClick={(event) => event.stopPropagation()}
          className="h-7 min-w-0 flex-1 border border-black bg-nearly-black/60 px-2 text-white outline-none"
        />
      ) : (
        <span className="min-w-0 flex-1 truncate">{skin.name}</span>
      )}
      <Coin price={skin.price} />
    </li>
  );
}

/**
 * The pack's skins in order, one sortable row each. Keys are read on the whole
 * document: Enter toggles renaming of the current row, the arrows move the
 * selection while not renaming.
 */
export function SkinList({
  skinList,
  selectedSkin,
  placeholderSelected,
  handleSkinClick,
  onReorderSkins,
  onChangeSkinName,
}: SkinListProps) {
  const [renaming, setRenaming] = useState(false);
  const list = useRef<HTMLUListElement>(null);
  const current = selectedIndex(skinList, selectedSkin);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 5 } }));
  const ids = skinList.map((skin) => skin.file_path);

  // Read by the document listener, which is installed once.
  const state = useRef({ skinList, current, renaming, placeholderSelected, handleSkinClick });
  useLayoutEffect(() => {
    state.current = { skinList, current, renaming, placeholderSelected, handleSkinClick };
  });

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { skinList, current, renaming, placeholderSelected, handleSkinClick } = state.current;
      if (event.key === "Enter") {
        if (renaming) setRenaming(false);
        else if (!placeholderSelected && current >= 0) setRenaming(true);
        return;
      }
      if (renaming || (event.key !== "ArrowUp" && event.key !== "ArrowDown")) return;
      const next = event.key === "ArrowUp" ? current - 1 : current + 1;
      if (next < 0 || next >= skinList.length) return;
      event.preventDefault();
      handleSkinClick(skinList[next]);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  useEffect(() => {
    const element = list.current;
    if (!element || current < 0 || typeof element.scrollTo !== "function") return;
    const end = Math.max(0, element.scrollHeight - element.clientHeight);
    element.scrollTo({ top: Math.min(ROW_HEIGHT * current, end), behavior: "smooth" });
  }, [current]);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const move = dropIndexes(ids, active.id, over?.id);
    if (move) onReorderSkins(...move);
  };

  return (
    <DndContext sensors={sensors} onDragEnd={onDragEnd}>
      <SortableContext id="skinList" items={ids} strategy={verticalListSortingStrategy}>
        <ul
          id="skinList"
          ref={list}
          data-testid="skin-list"
          className="flex h-[36rem] flex-col overflow-x-hidden overflow-y-auto border-2 border-black bg-nearly-black/50"
        >
          {skinList.map((skin, index) => (
            <SkinRow
              key={skin.file_path}
              skin={skin}
              selected={index === current}
              renaming={renaming && index === current && !placeholderSelected}
              onClick={() => handleSkinClick(skin)}
              onChangeName={onChangeSkinName}
              onRenameEnd={() => setRenaming(false)}
            />
          ))}
        </ul>
      </SortableContext>
    </DndContext>
  );
}
