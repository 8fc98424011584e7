import { Folder, RefreshCw, Trash2 } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { toast } from "@/components/ui/toaster";
import { cn } from "@/components/ui/cn";
import { useAppStore } from "@/store";
import { AVAILABLE_LANGUAGES, LANGUAGE_LABELS } from "@/store/languageSlice";
import { useT } from "@/store/useT";
import { deleteSavedProjects, openLogFolder, openProjectsFolder } from "./maintenance";
import { PurgeDaysControl } from "./PurgeDaysControl";
import { ActionRow, SettingsGroup, SettingsRow } from "./SettingsRows";

function CheckRow({
  label,
  checked,
  onChange,
  testId,
}: {
  label: string;
  checked: boolean;
  onChange: (value: boolean) => void;
  testId: string;
}) {
  return (
    <SettingsRow label={label}>
      <Checkbox isSelected={checked} onChange={onChange} aria-label={label} data-testid={testId} />
    </SettingsRow>
  );
}

function logFailure(message: string, error: unknown): void {
  useAppStore.getState().addError(message, error);
}

/** Opens the projects folder in the file manager; shared with the project tab. */
export function OpenProjectsFolderRow() {
  const t = useT();
  return (
    <ActionRow
      label={t("settings.openProjectFolder")}
      icon={Folder}
      onClick={() =>
        void openProjectsFolder().catch((error: unknown) =>
          logFailure("[settings] [openProjectsFolder] → Couldn't open the projects folder | ", error),
        )
      }
    />
  );
}

function SearchUpdatesButton() {
  const t = useT();
  const [working, setWorking] = useState(false);
  const search = async (): Promise<void> => {
    setWorking(true);
    try {
      const state = useAppStore.getState();
      await state.getLatestMinecraftVersions(true);
      await useAppStore.getState().checkForUpdates();
    } finally {
      setWorking(false);
    }
  };
  return (
    <Button
      size="icon"
      variant="night-skye"
      disabled={working}
      aria-label={t("settings.searchUpdates")}
      data-testid="search-updates"
      onClick={() => void search()}
    >
      <RefreshCw className={cn("size-5", working && "animate-turn")} />
    </Button>
  );
}

/** Language, layout, updates, logs, the purge age and the advanced switches. */
export function GeneralTab() {
  const t = useT();
  const language = useAppStore((state) => state.language);
  const changeLanguage = useAppStore((state) => state.changeLanguage);
  const animatedLayout = useAppStore((state) => state.animatedLayout);
  const changeAnimatedLayout = useAppStore((state) => state.changeAnimatedLayout);
  const autoImportPackIcon = useAppStore((state) => state.autoImportPackIcon);
  const changeAutoImportPackIcon = useAppStore((state) => state.changeAutoImportPackIcon);
  const debug = useAppStore((state) => state.debug);
  const changeDebug = useAppStore((state) => state.changeDebug);
  const autoImportFile = useAppStore((state) => state.autoImportFile);
  const changeAutoImportFile = useAppStore((state) => state.changeAutoImportFile);

  const deleteProjects = async (): Promise<void> => {
    try {
      if (await deleteSavedProjects(useAppStore.getState().project?.uuid)) {
        toast.success(t("settings.projectsDeleted"));
      }
    } catch (error) {
      logFailure("[settings] [deleteProjects] → Couldn't delete the saved projects | ", error);
    }
  };

  return (
    <div className="flex flex-col gap-6" data-testid="settings-general">
      <h2 className="text-xl font-bold">{t("settings.general")}</h2>
      <SettingsGroup title={t("settings.languageAndLayout")}>
        <SettingsRow label={t("settings.selectLanguage")}>
          <Select value={language} onValueChange={(code) => void changeLanguage(code)}>
            <SelectTrigger
              className="w-40"
              aria-label={t("settings.selectLanguage")}
              data-testid="language-select"
            >
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {AVAILABLE_LANGUAGES.map((code) => (
                <SelectItem key={code} value={code}>
                  {LANGUAGE_LABELS[code]}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </SettingsRow>
        <CheckRow
          label={t("settings.animatedLayout")}
          checked={animatedLayout}
          onChange={(value) => void changeAnimatedLayout(value)}
          testId="animated-layout"
        />
      </SettingsGroup>

      <SettingsGroup title={t("settings.updatesAndLogs")}>
        <SettingsRow label={t("settings.searchUpdates")}>
          <SearchUpdatesButton />
        </SettingsRow>
        <ActionRow
          label={t("settings.openLogFolder")}
          icon={Folder}
          onClick={() =>
            void openLogFolder().catch((error: unknown) =>
              logFailure("[settings] [openLogFolder] → Couldn't open the log folder | ", error),
            )
          }
        />
        <OpenProjectsFolderRow />
      </SettingsGroup>

      <SettingsGroup title={t("settings.projectMaintenance")}>
        <SettingsRow label={t("settings.deleteOldProjectsEvery")}>
          <PurgeDaysControl />
        </SettingsRow>
        <ActionRow
          label={t("settings.deleteProjects")}
          icon={Trash2}
          destructive
          testId="delete-projects"
          onClick={() => void deleteProjects()}
        />
      </SettingsGroup>

      <SettingsGroup title={t("settings.advancedOptions")}>
        <CheckRow
          label={t("settings.toggleApplyDefaultPackIcon")}
          checked={autoImportPackIcon}
          onChange={(value) => void changeAutoImportPackIcon(value)}
          testId="auto-import-pack-icon"
        />
        <CheckRow
          label={t("settings.toggleDebugMode")}
          checked={debug}
          onChange={(value) => void changeDebug(value)}
          testId="debug-mode"
        />
        <CheckRow
          label={t("settings.autoImportFile")}
          checked={autoImportFile}
          onChange={(value) => void changeAutoImportFile(value)}
          testId="auto-import-file"
        />
      </SettingsGroup>
    </div>
  );
}
