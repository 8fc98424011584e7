import { useEffect, useLayoutEffect, useRef, type MouseEvent } from "react";
import { isDesktopShell, listen, type UnlistenFn } from "@/ipc/core";
import { LogManager } from "@/lib/log/LogManager";
import { useAppStore } from "@/store";
import { useUpdateOffer } from "@/components/updates/updateOffer";
import { useStepsStore } from "@/store/stepsStore";
import { handleShortcut, runMenuAction, type WindowBarActions } from "./menuActions";
import { useTitleBarKind, type TitleBarKind } from "./titleBarKind";
import { useWindowBarActions } from "./useWindowBarActions";
import { useWindowControls, WindowControlsProvider } from "./WindowControls";
import { GnomeButtons, WindowsButtons } from "./WindowButtons";
import { WindowMenus } from "./WindowMenus";

export const MENU_ACTION_EVENT = "menu-action";

/** The native menu's end on the page; subscribed again when the project or the step count changes. */
function useMenuActionListener(actions: WindowBarActions): void {
  const project = useAppStore((state) => state.project);
  const steps = useStepsStore((state) => state.steps);
  const latest = useRef(actions);
  useLayoutEffect(() => {
    latest.current = actions;
  }, [actions]);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let unlisten: UnlistenFn | null = null;
    let active = true;
    listen<unknown>(MENU_ACTION_EVENT, (event) => {
      if (!runMenuAction(event.payload, latest.current)) {
        void LogManager.warn("[windowBar] [menu-action] → Unknown menu id", event.payload);
      }
    })
      .then((stop) => {
        if (active) unlisten = stop;
        else stop();
      })
      .catch((error: unknown) => void LogManager.error("[windowBar] [menu-action] → listen failed", error));
    return () => {
      active = false;
      unlisten?.();
    };
  }, [project, steps]);
}

function useShortcuts(actions: WindowBarActions): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => handleShortcut(event, actions, isDesktopShell());
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [actions]);
}

/** The one start-up update check of the run, and the offer whenever an update is known. */
function useStartupUpdateCheck(): void {
  useEffect(() => {
    void useAppStore.getState().runStartupUpdateCheck();
  }, []);
  useUpdateOffer();
}

// Presses on the bar's own controls never start a drag.
const INTERACTIVE = "button, a, input, [data-no-drag], [role=menu]";

function TitleBar({ kind, actions }: { kind: TitleBarKind; actions: WindowBarActions }) {
  const { window: current } = useWindowControls();
  const inShell = isDesktopShell();

  const drag = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0 || !inShell) return;
    if ((event.target as Element).closest(INTERACTIVE)) return;
    void current.startDragging().catch(() => undefined);
  };

  return (
    <div
      className="flex h-10 shrink-0 items-center justify-between bg-background text-foreground select-none"
      data-testid="window-bar"
      data-kind={kind}
      onMouseDown={drag}
    >
      {kind !== "macos" && (
        <>
          <WindowMenus actions={actions} />
          {inShell && (kind === "windows" ? <WindowsButtons /> : <GnomeButtons />)}
        </>
      )}
    </div>
  );
}

function WindowBarContent({ kind }: { kind: TitleBarKind }) {
  const actions = useWindowBarActions();
  useMenuActionListener(actions);
  useShortcuts(actions);
  useStartupUpdateCheck();
  return <TitleBar kind={kind} actions={actions} />;
}

/** The strip at the top of every page: title bar, in-window menus, shortcuts and the native menu's actions. */
export function WindowBar() {
  const kind = useTitleBarKind();
  return (
    <WindowControlsProvider kind={kind}>
      <WindowBarContent kind={kind} />
    </WindowControlsProvider>
  );
}
