import { Menu, RefreshCw } from "lucide-react";
import { useAppStore } from "@/store";
import { useT } from "@/store/useT";
import { communityInviteUrl, helpPageUrl } from "./buildSettings";
import type { WindowBarActions } from "./menuActions";
import { MenuBar, type MenuDefinition } from "./MenuBar";

/** The Update button and the menus of the windows and gnome title bars. */
export function WindowMenus({ actions }: { actions: WindowBarActions }) {
  const t = useT();
  const hasProject = useAppStore((state) => state.project !== null);
  const foundNewVersion = useAppStore((state) => state.foundNewVersion);
  const file = t("windowBar.files.file");

  const menus: MenuDefinition[] = [
    {
      id: "main",
      trigger: <Menu className="size-5" />,
      label: t("windowBar.menu"),
      entries: [
        { id: "settings", label: t("settings.title"), hint: "Ctr+,", onSelect: actions.toggleSettings },
        {
          id: "check-updates",
          label: t("settings.checkForUpdates"),
          hint: "Ctrl+U",
          onSelect: actions.checkForUpdates,
        },
        { id: "close", label: t("windowBar.files.close"), hint: "Ctr + Q", onSelect: actions.quit },
      ],
    },
    {
      id: "file",
      trigger: file,
      label: file,
      entries: [
        {
          id: "import",
          label: `${t("windowBar.files.import")} ${file}`,
          hint: "Ctrl+I",
          onSelect: actions.openImport,
        },
        {
          id: "save",
          label: `${t("windowBar.files.save")} ${file}`,
          hint: "Ctrl+S",
          onSelect: actions.saveFile,
        },
        {
          id: "export",
          label: `${t("windowBar.files.export")} ${file}`,
          hint: "Ctrl+E",
          disabled: !hasProject,
          onSelect: actions.goToPackageStep,
        },
        { kind: "separator", id: "separator-folder" },
        {
          id: "open-project-folder",
          label: t("windowBar.files.openProjectFolder"),
          onSelect: actions.openProjectFolder,
        },
        { kind: "separator", id: "separator-reset" },
        { id: "reset-project", label: t("settings.resetProject"), onSelect: actions.resetProject },
        {
          id: "save-unfinished-package",
          label: t("windowBar.files.saveUnfinishedPackage"),
          onSelect: actions.saveUnfinishedPackage,
        },
      ],
    },
    {
      id: "edit",
      trigger: t("windowBar.edit.edit"),
      label: t("windowBar.edit.edit"),
      entries: [
        { id: "undo", label: t("windowBar.edit.undo"), hint: "Ctrl+Z", onSelect: actions.undo },
        { id: "redo", label: t("windowBar.edit.redo"), hint: "Ctrl+Y", onSelect: actions.redo },
        { kind: "separator", id: "separator-clipboard" },
        { id: "copy", label: t("windowBar.edit.copy"), hint: "Ctrl+C", onSelect: actions.copy },
        { id: "cut", label: t("windowBar.edit.cut"), hint: "Ctrl+X", onSelect: actions.cut },
        { id: "paste", label: t("windowBar.edit.paste"), hint: "Ctrl+V", onSelect: actions.paste },
        {
          id: "select-all",
          label: t("windowBar.edit.selectAll"),
          hint: "Ctrl+A",
          onSelect: actions.selectAll,
        },
      ],
    },
    {
      id: "help",
      trigger: t("windowBar.help.help"),
      label: t("windowBar.help.help"),
      entries: [
        {
          id: "report-bug",
          label: t("windowBar.help.reportBug"),
          href: helpPageUrl(),
          onSelect: actions.reportBug,
        },
        {
          id: "discord",
          label: t("windowBar.help.discord"),
          href: communityInviteUrl(),
          onSelect: actions.discord,
        },
      ],
    },
  ];

  return (
    <div className="flex h-full items-center">
      {foundNewVersion && (
        <button
          type="button"
          data-no-drag
          data-testid="window-bar-update"
          className="mx-1 flex h-7 cursor-pointer items-center gap-1.5 bg-raspberry px-2.5 text-sm font-bold text-white hover:bg-raspberry/85"
          onClick={actions.checkForUpdates}
        >
          <RefreshCw className="size-4" />
          {t("updates.update")}
        </button>
      )}
      <MenuBar menus={menus} />
    </div>
  );
}
