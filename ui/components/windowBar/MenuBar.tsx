import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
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

const ITEM =
  "flex w-full cursor-pointer items-center justify-between gap-8 px-3 py-1.5 text-left text-sm whitespace-nowrap outline-none hover:bg-white/10 focus-visible:bg-white/10 aria-disabled:cursor-default aria-disabled:opacity-50 aria-disabled:hover:bg-transparent";

function MenuItem({ entry, close }: { entry: Exclude<MenuEntry, { kind: "separator" }>; close: () => void }) {
  const choose = (event: MouseEvent) => {
    event.preventDefault();
    if (entry.disabled) return;
    close();
    entry.onSelect();
  };
  const content = (
    <>
      <span>{entry.label}</span>
      {entry.hint && <span className="text-xs text-foreground/60">{entry.hint}</span>}
    </>
  );
  const common = {
    role: "menuitem",
    "aria-disabled": entry.disabled || undefined,
    "data-testid": `menu-item-${entry.id}`,
    className: ITEM,
    onMouseDown: keepFocus,
    onClick: choose,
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

/** The in-window menus: one open at a time, moving between them while one is open. */
export function MenuBar({ menus, className }: { menus: MenuDefinition[]; className?: string }) {
  const [openId, setOpenId] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!openId) return;
    const outside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpenId(null);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpenId(null);
    };
    document.addEventListener("pointerdown", outside, true);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      document.removeEventListener("keydown", escape);
    };
  }, [openId]);

  const close = () => setOpenId(null);
  return (
    <div ref={root} role="menubar" className={cn("flex h-full items-center", className)} data-no-drag>
      {menus.map((menu) => {
        const open = openId === menu.id;
        return (
          <div key={menu.id} className="relative h-full">
            <button
              type="button"
              aria-haspopup="menu"
              aria-expanded={open}
              aria-label={menu.label}
              data-testid={`menu-${menu.id}`}
              className={cn(
                "flex h-full cursor-pointer items-center px-3 text-sm outline-none hover:bg-white/10 focus-visible:bg-white/10",
                open && "bg-white/10",
              )}
              onMouseDown={keepFocus}
              onClick={() => setOpenId(open ? null : menu.id)}
              onMouseEnter={() => openId && !open && setOpenId(menu.id)}
            >
              {menu.trigger}
            </button>
            {open && (
              <div
                role="menu"
                aria-label={menu.label}
                className="absolute top-full left-0 z-50 min-w-56 border-2 border-black bg-nearly-black py-1 text-foreground shadow-[4px_4px_0_0_rgba(0,0,0,0.6)]"
              >
                {menu.entries.map((entry) =>
                  entry.kind === "separator" ? (
                    <div key={entry.id} role="separator" className="my-1 h-px bg-white/15" />
                  ) : (
                    <MenuItem key={entry.id} entry={entry} close={close} />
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
