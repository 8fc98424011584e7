import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import {
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { cn } from "@/components/ui/cn";
import type { Skin } from "@/model/types";
import { useT } from "@/store/useT";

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
  const t = useT();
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
      role="option"
      aria-selected={selected}
      // One tab stop for the list: the selected row; the arrows move from there.
      tabIndex={selected ? 0 : -1}
      onClick={onClick}
      className={cn(
        "flex h-10 shrink-0 cursor-pointer items-center gap-2 border-b border-black/60 px-2 text-sm outline-none select-none focus-visible:outline-2 focus-visible:outline-solid focus-visible:-outline-offset-2 focus-visible:outline-white",
        selected ? "bg-raspberry text-white" : "bg-night-skye/70 hover:bg-h-night-skye",
        isDragging && "relative z-10 opacity-80",
      )}
    >
      <button
        type="button"
        {...attributes}
        {...listeners}
        // Named for its skin; Space or Enter picks it up, the arrows move it, Space drops it.
        aria-label={t("pack.skin.moveSkin", { name: skin.name })}
        data-testid="skin-row-handle"
        className="cursor-grab touch-none text-white/70 outline-none focus-visible:outline-2 focus-visible:outline-solid focus-visible:outline-white active:cursor-grabbing"
      >
        <GripVertical aria-hidden className="size-4" />
      </button>
      {renaming ? (
        <input
          ref={field}
          aria-label={t("pack.skin.skinName")}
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
 * The pack's skins in order, one sortable row each, as a list box. While the
 * focus is in the list: Up and Down (Home and End) move the selection and the
 * focus with it, Enter on a row starts renaming it and Enter or Escape in the
 * name field ends it. A row's handle moves it by pointer or by keyboard.
 */
export function SkinList({
  skinList,
  selectedSkin,
  placeholderSelected,
  handleSkinClick,
  onReorderSkins,
  onChangeSkinName,
}: SkinListProps) {
  const t = useT();
  const [renaming, setRenaming] = useState(false);
  const list = useRef<HTMLUListElement>(null);
  const current = selectedIndex(skinList, selectedSkin);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const ids = skinList.map((skin) => skin.file_path);
  // Set when the keyboard moved the selection, so the new row takes the focus once drawn.
  const focusSelected = useRef(false);

  useEffect(() => {
    const element = list.current;
    if (!element || current < 0) return;
    if (focusSelected.current) {
      focusSelected.current = false;
      element.querySelectorAll<HTMLElement>('[role="option"]')[current]?.focus({ preventScroll: true });
    }
    if (typeof element.scrollTo !== "function") return;
    const end = Math.max(0, element.scrollHeight - element.clientHeight);
    element.scrollTo({ top: Math.min(ROW_HEIGHT * current, end), behavior: "smooth" });
  }, [current]);

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const target = event.target as HTMLElement;
    if (target.tagName === "INPUT") {
      if (event.key === "Enter" || event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        setRenaming(false);
        target.closest<HTMLElement>('[role="option"]')?.focus();
      }
      return;
    }
    // The handle's keys belong to the drag it starts.
    if (target.getAttribute("role") !== "option") return;
    if (event.key === "Enter" || event.key === "F2") {
      event.preventDefault();
      if (!placeholderSelected && current >= 0) setRenaming(true);
      return;
    }
    const moves: Record<string, number> = {
      ArrowUp: current - 1,
      ArrowDown: current + 1,
      Home: 0,
      End: skinList.length - 1,
    };
    const next = moves[event.key];
    if (next === undefined) return;
    event.preventDefault();
    if (next < 0 || next >= skinList.length || next === current) return;
    focusSelected.current = true;
    handleSkinClick(skinList[next]);
  };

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
          role="listbox"
          aria-label={t("pack.skin.skinList")}
          data-testid="skin-list"
          onKeyDown={onKeyDown}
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
