import { useAppStore } from "@/store";
import { useT } from "@/store/useT";

const shortId = (id: string) => id.split("-")[0];

/** The session and project ids in short, and the running version. */
export function SettingsFooter({ appVersion }: { appVersion: string | null }) {
  const t = useT();
  const sessionId = useAppStore((state) => state.sessionUUID);
  const projectId = useAppStore((state) => state.project?.uuid);
  return (
    <footer className="flex items-center justify-between gap-4 border-t border-white/10 px-6 py-3 text-sm text-foreground/80">
      <div className="flex gap-6">
        {sessionId && (
          <span>
            {t("settings.sessionID")}
            <b>{shortId(sessionId)}</b>
          </span>
        )}
        {projectId && (
          <span>
            {t("settings.projectID")}
            <b>{shortId(projectId)}</b>
          </span>
        )}
      </div>
      {appVersion && <span>v{appVersion}</span>}
    </footer>
  );
}
