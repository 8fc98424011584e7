import { X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { useT } from "@/store/useT";
import { Modal } from "./Modal";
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
      <div className="flex flex-col gap-4 p-6">
        <div className="flex items-start justify-between gap-4">
          <h2 className="text-xl font-bold">{t(title ?? "common.areYouSure")}</h2>
          <button
            type="button"
            onClick={onClose}
            aria-label={t("common.close")}
            className="cursor-pointer p-1 text-foreground/70 transition-colors hover:text-raspberry"
          >
            <X className="size-5" />
          </button>
        </div>
        <p className="text-foreground/85">{t(description)}</p>
        <div className="flex gap-3">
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
        </div>
      </div>
    </Modal>
  );
}
