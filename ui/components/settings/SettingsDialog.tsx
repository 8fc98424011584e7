import { lazy, Suspense, useEffect, useState } from "react";
import { getVersion } from "@/ipc/app";
import { Modal } from "@/components/modals/Modal";
import { ModalCloseButton } from "@/components/modals/ModalParts";
import { useModals } from "@/components/modals/modalContext";
import { ports } from "@/lib/ports";
import { useT } from "@/store/useT";
import { GeneralTab } from "./GeneralTab";
import { ProjectTab } from "./ProjectTab";
import { SettingsFooter } from "./SettingsFooter";
import { SlidingSwitch } from "./SlidingSwitch";

// The Markdown renderer stays out of the script that the first paint waits for.
const ChangelogView = lazy(async () => ({ default: (await import("./ChangelogView")).ChangelogView }));

export const SettingsTab = { GENERAL: 0, PROJECT: 1, CHANGELOG: 2 } as const;
export type SettingsTab = (typeof SettingsTab)[keyof typeof SettingsTab];

const TABS = [
  { value: SettingsTab.GENERAL, label: "settings.general" },
  { value: SettingsTab.PROJECT, label: "settings.projectSettings" },
  { value: SettingsTab.CHANGELOG, label: "settings.changelog" },
] as const;

/** The running version inside the desktop shell, null elsewhere or while unknown. */
function useAppVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!ports.shell().isDesktopShell()) return;
    let active = true;
    getVersion()
      .then((value) => active && setVersion(value))
      .catch(() => undefined);
    return () => {
      active = false;
    };
  }, []);
  return version;
}

/** The settings, applied and saved as they change; opened through the modal registry. */
export function SettingsDialog() {
  const t = useT();
  const { closeSettingsModal } = useModals();
  const [tab, setTab] = useState<SettingsTab>(SettingsTab.GENERAL);
  const appVersion = useAppVersion();

  return (
    <Modal
      isOpen
      onClose={closeSettingsModal}
      size="xl"
      title=" "
      className="bg-night-skye"
      data-testid="settings-dialog"
    >
      <div className="flex items-center gap-4 px-6 pt-5 pb-3">
        <SlidingSwitch
          options={TABS.map((entry) => ({ value: entry.value, label: t(entry.label) }))}
          value={tab}
          onChange={setTab}
          data-testid="settings-tabs"
        />
        <ModalCloseButton onClose={closeSettingsModal} />
      </div>
      <div className="h-[60vh] overflow-y-auto px-6 py-3">
        {tab === SettingsTab.GENERAL && <GeneralTab />}
        {tab === SettingsTab.PROJECT && <ProjectTab />}
        {tab === SettingsTab.CHANGELOG && (
          <Suspense fallback={null}>
            <ChangelogView appVersion={appVersion} />
          </Suspense>
        )}
      </div>
      <SettingsFooter appVersion={appVersion} />
    </Modal>
  );
}
