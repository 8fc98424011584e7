import { X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { useAppStore } from "@/store";
import { packageUnfinishedProject } from "@/store/pendingIntegration";
import { useT } from "@/store/useT";
import { Modal } from "./Modal";

export interface DeleteProjectModalProps {
  isOpen: boolean;
  onClose: () => void;
  continueFunction?: () => void;
}

/** Asks before the open project is discarded, offering to save it as an unfinished package first. */
export function DeleteProjectModal({ isOpen, onClose, continueFunction }: DeleteProjectModalProps) {
  const t = useT();
  return (
    <Modal isOpen={isOpen} onClose={onClose} size="xl" title=" " data-testid="delete-project-modal">
      <div className="flex flex-col gap-4 p-6">
        <div className="flex items-start justify-between gap-4">
          <h2 className="text-xl font-bold">{t("common.areYouSure")}</h2>
          <button
            type="button"
            onClick={onClose}
            aria-label={t("common.close")}
            className="cursor-pointer p-1 text-foreground/70 transition-colors hover:text-raspberry"
          >
            <X className="size-5" />
          </button>
        </div>
        <p className="text-foreground/85">{t("common.saveUnfinishedProjectAlert")}</p>
        <div className="flex gap-3">
          <Button
            variant="raspberry"
            className="flex-1"
            data-testid="delete-project-save"
            onClick={() => {
              const state = useAppStore.getState();
              if (state.project) void packageUnfinishedProject(state);
            }}
          >
            {t("windowBar.files.save")}
          </Button>
          <Button
            variant="night-skye"
            className="flex-1"
            data-testid="delete-project-continue"
            onClick={() => {
              continueFunction?.();
              onClose();
            }}
          >
            {t("common.continue")}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
