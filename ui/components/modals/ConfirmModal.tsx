import { Button } from "@/components/ui/button";
import { useT } from "@/store/useT";
import { Modal } from "./Modal";
import { QuestionPanel } from "./ModalParts";
import type { ConfirmModalOptions } from "./modalContext";

export interface ConfirmModalProps extends ConfirmModalOptions {
  isOpen: boolean;
  onClose: () => void;
}

/**
 * Asks a yes-or-no question. Only the two buttons run a callback; the cross,
 * a click outside and Escape just close.
 */
export function ConfirmModal({
  isOpen,
  onClose,
  title,
  description = "",
  confirmText = "",
  closeText = "",
  onConfirm,
  onCancel,
}: ConfirmModalProps) {
  const t = useT();
  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      size="xl"
      title=" "
      className="w-[40vw]"
      data-testid="confirm-modal"
    >
      <QuestionPanel title={t(title ?? "common.areYouSure")} text={t(description)} onClose={onClose}>
        <Button
          variant="night-skye"
          className="flex-1"
          data-testid="confirm-modal-close"
          onClick={() => {
            onCancel?.();
            onClose();
          }}
        >
          {t(closeText)}
        </Button>
        <Button
          variant="raspberry"
          className="flex-1"
          data-testid="confirm-modal-confirm"
          onClick={() => {
            onConfirm?.();
            onClose();
          }}
        >
          {t(confirmText)}
        </Button>
      </QuestionPanel>
    </Modal>
  );
}
