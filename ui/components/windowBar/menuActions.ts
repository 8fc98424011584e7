import { isDevMode } from "./buildSettings";

/** Everything the window bar's menus, shortcuts and the native menu can ask for. */
export interface WindowBarActions {
  quit(): void;
  openSettings(): void;
  /** Opens the settings dialog, or closes it when open. */
  toggleSettings(): void;
  checkForUpdates(): void;
  openImport(): void;
  /** Opens the import dialog, or closes it when open. */
  toggleImport(): void;
  /** Saves the session and project. */
  saveFile(): void;
  goToPackageStep(): void;
  openProjectFolder(): void;
  resetProject(): void;
  saveUnfinishedPackage(): void;
  reportBug(): void;
  discord(): void;
  about(): void;
  /** Replaces the current page with the home page. */
  home(): void;
  undo(): void;
  redo(): void;
  copy(): void;
  cut(): void;
  paste(): void;
  selectAll(): void;
  /** Minimises the focused window, then asks it to show itself. */
  hideWindow(): void;
}

const MENU_ACTIONS = {
  import_file: (actions) => actions.openImport(),
  save_file: (actions) => {
    if (isDevMode()) actions.saveFile();
  },
  export_file: (actions) => actions.goToPackageStep(),
  open_project_folder: (actions) => actions.openProjectFolder(),
  save_unfinished_package: (actions) => actions.saveUnfinishedPackage(),
  reset_project: (actions) => actions.resetProject(),
  report_bug: (actions) => actions.reportBug(),
  discord: (actions) => actions.discord(),
  settings: (actions) => actions.openSettings(),
  quit: (actions) => actions.quit(),
  check_updates: (actions) => actions.checkForUpdates(),
  home: (actions) => actions.home(),
  about: (actions) => actions.about(),
} satisfies Record<string, (actions: WindowBarActions) => void>;

export type MenuActionId = keyof typeof MENU_ACTIONS;

/** Runs the action of a "menu-action" payload; false for anything that is not a known id. */
export function runMenuAction(id: unknown, actions: WindowBarActions): boolean {
  if (typeof id !== "string" || !Object.hasOwn(MENU_ACTIONS, id)) return false;
  MENU_ACTIONS[id as MenuActionId](actions);
  return true;
}

/**
 * The page-wide shortcuts, held with Cmd or Ctrl. Keys without an action here
 * keep the webview's own behaviour (undo, copy, paste, ...).
 */
export function handleShortcut(
  event: KeyboardEvent,
  actions: WindowBarActions,
  inDesktopShell: boolean,
): void {
  if (!event.metaKey && !event.ctrlKey) return;
  // A held key repeats; one press is one action.
  const act = (action: () => void) => {
    event.preventDefault();
    if (!event.repeat) action();
  };
  switch (event.key.toLowerCase()) {
    case "q":
      act(actions.quit);
      break;
    case ",":
      act(actions.toggleSettings);
      break;
    case "i":
      act(event.shiftKey ? actions.openProjectFolder : actions.toggleImport);
      break;
    case "s":
      if (isDevMode()) act(actions.saveFile);
      break;
    case "e":
      act(actions.goToPackageStep);
      break;
    case "h":
      if (inDesktopShell) act(actions.hideWindow);
      break;
  }
}
