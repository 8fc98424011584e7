import { useState } from "react";
import { Button } from "@/components/ui/button";
import { LogManager } from "@/lib/log/LogManager";
import { useAppStore } from "@/store";
import { useT } from "@/store/useT";
import { Modal } from "./Modal";
import { QuestionPanel } from "./ModalParts";

export interface DeleteProjectModalProps {
  isOpen: boolean;
  onClose: () => void;
  continueFunction?: () => void;
}

/** Asks before the open project is discarded, offering to save it as an unfinished package first. */
export function DeleteProjectModal({ isOpen, onClose, continueFunction }: DeleteProjectModalProps) {
  const t = useT();
  // Continue discards the project: not while its unfinished package is still being written.
  const [saving, setSaving] = useState(false);
  return (
    <Modal isOpen={isOpen} onClose={onClose} size="xl" title=" " data-testid="delete-project-modal">
      <QuestionPanel
        title={t("common.areYouSure")}
        text={t("common.saveUnfinishedProjectAlert")}
        onClose={onClose}
      >
        <Button
          variant="raspberry"
          className="flex-1"
          data-testid="delete-project-save"
          disabled={saving}
          onClick={() => {
            const state = useAppStore.getState();
            if (!state.project) return;
            setSaving(true);
            state
              .packageProject(true)
              .catch((error: unknown) =>
                LogManager.error("[deleteProject] [save] → Saving the unfinished package failed", error),
              )
              .finally(() => setSaving(false));
          }}
        >
          {t("windowBar.files.save")}
        </Button>
        <Button
          variant="night-skye"
          className="flex-1"
          data-testid="delete-project-continue"
          disabled={saving}
          onClick={() => {
            continueFunction?.();
            onClose();
          }}
        >
          {t("common.continue")}
        </Button>
      </QuestionPanel>
    </Modal>
  );
}
