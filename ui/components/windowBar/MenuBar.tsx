import {
  useEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import { cn } from "@/components/ui/cn";

export type MenuEntry =
  | {
      kind?: "item";
      id: string;
      label: string;
      hint?: string;
      disabled?: boolean;
      /** An outside address: the item is a link that opens outside the window. */
      href?: string;
      onSelect: () => void;
    }
  | { kind: "separator"; id: string };

export interface MenuDefinition {
  id: string;
  /** The trigger's content: a text or an icon. */
  trigger: ReactNode;
  label: string;
  entries: MenuEntry[];
}

// Menu clicks must not take the focus, so edit items still see the page's selection.
const keepFocus = (event: MouseEvent) => event.preventDefault();

// A plain outline, not a tint: the bar is dark, and a faint background barely shows.
// The style is named, since "outline-none" leaves the outline's style at none.
const FOCUS_RING =
  "focus-visible:outline-2 focus-visible:outline-solid focus-visible:-outline-offset-2 focus-visible:outline-white";

const ITEM = cn(
  "flex w-full cursor-pointer items-center justify-between gap-8 px-3 py-1.5 text-left text-sm whitespace-nowrap outline-none hover:bg-white/10 focus-visible:bg-white/10 aria-disabled:cursor-default aria-disabled:opacity-50 aria-disabled:hover:bg-transparent",
  FOCUS_RING,
);

function MenuItem({
  entry,
  choose,
}: {
  entry: Exclude<MenuEntry, { kind: "separator" }>;
  choose: (entry: Exclude<MenuEntry, { kind: "separator" }>) => void;
}) {
  const onClick = (event: MouseEvent) => {
    event.preventDefault();
    choose(entry);
  };
  const content = (
    <>
      <span>{entry.label}</span>
      {entry.hint && <span className="text-xs text-foreground/60">{entry.hint}</span>}
    </>
  );
  const common = {
    role: "menuitem",
    // One tab stop for the whole menu: the arrow keys move between its items.
    tabIndex: -1,
    "aria-disabled": entry.disabled || undefined,
    "data-testid": `menu-item-${entry.id}`,
    className: ITEM,
    onMouseDown: keepFocus,
    onClick,
  } as const;
  return entry.href !== undefined ? (
    <a {...common} href={entry.href || undefined} target="_blank" rel="noreferrer">
      {content}
    </a>
  ) : (
    <button {...common} type="button">
      {content}
    </button>
  );
}

/** The focusable items of an open menu, in order. */
function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return menu ? [...menu.querySelectorAll<HTMLElement>('[role="menuitem"]')] : [];
}

/**
 * The in-window menus: one open at a time, moving between them while one is
 * open. From the keyboard they follow the menu bar rules: Enter, Space or Down
 * on a menu's button opens it on its first item (Up on its last), Up and Down
 * move through the items, Left and Right move to the neighbouring menu, Home
 * and End to the first and last item, and Escape closes the menu with the focus
 * back on its button.
 */
export function MenuBar({ menus, className }: { menus: MenuDefinition[]; className?: string }) {
  const [openId, setOpenId] = useState<string | null>(null);
  // Which item takes the focus when a menu opens from the keyboard; null for a pointer.
  const focusOnOpen = useRef<"first" | "last" | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const triggers = useRef(new Map<string, HTMLButtonElement>());
  const openMenu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!openId) return;
    const outside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpenId(null);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // Escape inside the bar hands the focus back to the menu's button.
      const inside = root.current?.contains(document.activeElement) ?? false;
      setOpenId(null);
      if (inside) triggers.current.get(openId)?.focus();
    };
    document.addEventListener("pointerdown", outside, true);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      document.removeEventListener("keydown", escape);
    };
  }, [openId]);

  const focusItem = (where: "first" | "last") => {
    const items = menuItems(openMenu.current);
    (where === "first" ? items[0] : items.at(-1))?.focus();
  };

  useEffect(() => {
    if (!openId || !focusOnOpen.current) return;
    focusItem(focusOnOpen.current);
    focusOnOpen.current = null;
  }, [openId]);

  const openFromKeyboard = (id: string, where: "first" | "last") => {
    if (id === openId) return focusItem(where);
    focusOnOpen.current = where;
    setOpenId(id);
  };

  const neighbour = (id: string, step: number) => {
    const index = menus.findIndex((menu) => menu.id === id);
    return menus[(index + step + menus.length) % menus.length].id;
  };

  const choose = (entry: Exclude<MenuEntry, { kind: "separator" }>) => {
    if (entry.disabled) return;
    const id = openId;
    const fromKeyboard = root.current?.contains(document.activeElement) ?? false;
    setOpenId(null);
    // Back on the menu's button first, so a dialog the choice opens returns the focus there.
    if (fromKeyboard && id) triggers.current.get(id)?.focus();
    entry.onSelect();
  };

  const onTriggerKey = (event: ReactKeyboardEvent<HTMLButtonElement>, id: string) => {
    const keys: Record<string, () => void> = {
      ArrowDown: () => openFromKeyboard(id, "first"),
      Enter: () => openFromKeyboard(id, "first"),
      " ": () => openFromKeyboard(id, "first"),
      ArrowUp: () => openFromKeyboard(id, "last"),
      ArrowRight: () => triggers.current.get(neighbour(id, 1))?.focus(),
      ArrowLeft: () => triggers.current.get(neighbour(id, -1))?.focus(),
    };
    const action = keys[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  };

  const onMenuKey = (event: ReactKeyboardEvent<HTMLDivElement>, id: string) => {
    const items = menuItems(openMenu.current);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const move = (index: number) => items[(index + items.length) % items.length]?.focus();
    const keys: Record<string, () => void> = {
      ArrowDown: () => move(at + 1),
      ArrowUp: () => move(at < 0 ? -1 : at - 1),
      Home: () => move(0),
      End: () => move(-1),
      ArrowRight: () => openFromKeyboard(neighbour(id, 1), "first"),
      ArrowLeft: () => openFromKeyboard(neighbour(id, -1), "first"),
      // Tab leaves the menu: it closes, and the focus goes on from its button.
      Tab: () => {
        setOpenId(null);
        triggers.current.get(id)?.focus();
      },
    };
    const action = keys[event.key];
    if (!action) return;
    if (event.key !== "Tab") event.preventDefault();
    action();
  };

  return (
    <div ref={root} role="menubar" className={cn("flex h-full items-center", className)} data-no-drag>
      {menus.map((menu) => {
        const open = openId === menu.id;
        return (
          <div key={menu.id} className="relative h-full">
            <button
              ref={(element) => {
                if (element) triggers.current.set(menu.id, element);
                else triggers.current.delete(menu.id);
              }}
              type="button"
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={open}
              aria-label={menu.label}
              data-testid={`menu-${menu.id}`}
              className={cn(
                "flex h-full cursor-pointer items-center px-3 text-sm outline-none hover:bg-white/10 focus-visible:bg-white/10",
                FOCUS_RING,
                open && "bg-white/10",
              )}
              onMouseDown={keepFocus}
              onClick={() => setOpenId(open ? null : menu.id)}
              onKeyDown={(event) => onTriggerKey(event, menu.id)}
              onMouseEnter={() => openId && !open && setOpenId(menu.id)}
            >
              {menu.trigger}
            </button>
            {open && (
              <div
                ref={openMenu}
                role="menu"
                aria-label={menu.label}
                onKeyDown={(event) => onMenuKey(event, menu.id)}
                className="absolute top-full left-0 z-50 min-w-56 border-2 border-black bg-nearly-black py-1 text-foreground shadow-[4px_4px_0_0_rgba(0,0,0,0.6)]"
              >
                {menu.entries.map((entry) =>
                  entry.kind === "separator" ? (
                    <div key={entry.id} role="separator" className="my-1 h-px bg-white/15" />
                  ) : (
                    <MenuItem key={entry.id} entry={entry} choose={choose} />
                  ),
                )}
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}
