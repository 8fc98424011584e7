import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { useModals, type ConfirmModalOptions } from "@/components/modals/modalContext";
import { useAppStore } from "@/store";

/** Shows the offer of a found update: an info toast and the download confirmation. */
export function showUpdateOffer(
  openConfirmModal: (options: ConfirmModalOptions) => void,
  t: (key: string) => string,
  accept: () => void,
): void {
  toast.info(t("updates.foundANewUpdate"));
  openConfirmModal({
    title: "updates.foundANewUpdate",
    description: "updates.updateAvailableMessage",
    confirmText: "updates.downloadNewVersion",
    closeText: "common.cancel",
    // Cancel changes nothing: the update stays known and the Update button stays.
    onConfirm: accept,
  });
}

/** Shows the offer whenever `foundNewVersion` turns true; used once, by the window bar. */
export function useUpdateOffer(): void {
  const found = useAppStore((state) => state.foundNewVersion);
  const { openConfirmModal } = useModals();
  const shown = useRef(false);
  useEffect(() => {
    if (!found) {
      shown.current = false;
      return;
    }
    if (shown.current) return;
    shown.current = true;
    const state = useAppStore.getState();
    showUpdateOffer(openConfirmModal, state.t, state.acceptUpdate);
  }, [found, openConfirmModal]);
}
