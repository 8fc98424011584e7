import { Bug, Eraser, RotateCcw } from "lucide-react";
import { useNavigate } from "react-router";
import { useModals } from "@/components/modals/modalContext";
import { toast } from "@/components/ui/toaster";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import { getProjectName } from "@/model/naming";
import type { Project } from "@/model/types";
import { ports } from "@/lib/ports";
import { useT } from "@/store/useT";
import { AuthorsControl } from "./AuthorsControl";
import { OpenProjectsFolderRow } from "./GeneralTab";
import { ActionRow, SettingsGroup } from "./SettingsRows";
import { clearProjectsCache } from "./maintenance";
import { PartnerArtControl } from "./PartnerArtControl";
import { packAnalysisRows, specificPackRows, type InfoRow } from "./projectInfo";

function InfoRows({ rows }: { rows: InfoRow[] }) {
  const t = useT();
  return (
    <dl className="grid grid-cols-[minmax(10rem,auto)_1fr] gap-x-6 gap-y-1 text-sm">
      {rows.map((row, index) => (
        <div key={`${row.label}-${index}`} className="contents">
          <dt className="text-foreground/70">{t(row.label)}</dt>
          <dd className="break-all">
            {row.valueKey ? t(row.valueKey) : row.value || t("settings.pack.notAvailable")}
          </dd>
        </div>
      ))}
    </dl>
  );
}

/** Forgets the open project and goes home; the art files' failure does not stop it. */
async function resetProject(navigate: (to: string, options: { replace: boolean }) => void): Promise<void> {
  const loading = "resetting-project-loading";
  const t = useAppStore.getState().t;
  toast.loading(t("settings.resettingProject"), { id: loading });
  await useAppStore
    .getState()
    .resetArtFiles()
    .catch(() => false);
  useAppStore.getState().resetSession();
  toast.dismiss(loading);
  toast.success(t("settings.projectReset"), { id: "reset-project" });
  navigate("/", { replace: true });
}

/** Deletes every saved project, then makes the folders of the one that was open again. */
async function clearCache(project: Pick<Project, "uuid" | "packType"> | null): Promise<void> {
  const t = useAppStore.getState().t;
  if (!ports.shell().isDesktopShell()) {
    toast.error(t("pack.errors.featureNotAvailable"));
    return;
  }
  if (!project || project.packType === PackType.NONE) {
    toast.error(t("settings.missingProject"));
    return;
  }
  const loading = "cleared-app-cache-loading";
  toast.loading(t("settings.clearingProjectsCache"), { id: loading });
  try {
    await clearProjectsCache(project.uuid, () => useAppStore.getState().saveAllData());
    toast.success(t("settings.cacheCleared"), { id: "cleared-app-cache" });
  } catch (error) {
    useAppStore
      .getState()
      .addError("[settings] [clearProjectCache] → Couldn't clear the projects cache | ", error);
  } finally {
    toast.dismiss(loading);
  }
}

function OpenProjectSections({ project }: { project: Project }) {
  const t = useT();
  const navigate = useNavigate();
  const { openDeleteProjectModal } = useModals();
  const debug = useAppStore((state) => state.debug);
  const debugProject = useAppStore((state) => state.debugProject);
  const specific = specificPackRows(project);

  const onReset = (): void => {
    if (project.packType === PackType.NONE) {
      toast.error(t("settings.missingProject"));
      return;
    }
    openDeleteProjectModal(() => void resetProject(navigate));
  };
  const onClearCache = async (): Promise<void> => {
    // Taken before the reset forgets the project.
    const open = { uuid: project.uuid, packType: project.packType };
    await resetProject(navigate);
    await clearCache(open);
  };

  return (
    <>
      <SettingsGroup title={t("settings.projectInfo")}>
        <InfoRows
          rows={[
            { label: "settings.projectName", value: getProjectName(project) || undefined },
            { label: "settings.projectUUID", value: project.uuid },
            { label: "settings.lastUpdated", value: new Date(project.dateUpdated).toLocaleDateString() },
          ]}
        />
      </SettingsGroup>
      <SettingsGroup title={t("settings.specificPackInfo")}>
        <InfoRows rows={specific} />
      </SettingsGroup>
      {project.packAnalysis && (
        <SettingsGroup title={t("settings.packAnalysis.title")}>
          <InfoRows rows={packAnalysisRows(project.packAnalysis)} />
        </SettingsGroup>
      )}
      <div className="flex flex-col gap-2">
        <OpenProjectsFolderRow />
        {debug && <ActionRow label={t("settings.debugProject")} icon={Bug} onClick={debugProject} />}
        <ActionRow
          label={t("settings.resetProject")}
          icon={RotateCcw}
          destructive
          testId="reset-project"
          onClick={onReset}
        />
        <ActionRow
          label={t("settings.clearProjectCache")}
          icon={Eraser}
          destructive
          testId="clear-project-cache"
          onClick={() => void onClearCache()}
        />
      </div>
    </>
  );
}

/** The open project's facts and maintenance, then the defaults every new project starts with. */
export function ProjectTab() {
  const t = useT();
  const project = useAppStore((state) => state.project);
  return (
    <div className="flex flex-col gap-6" data-testid="settings-project">
      <h2 className="text-xl font-bold">{t("settings.projectSettings")}</h2>
      {project && <OpenProjectSections project={project} />}
      <PartnerArtControl />
      <AuthorsControl />
    </div>
  );
}
