import { createContext, useContext } from "react";
import type { ImportModalType } from "@/import/types";

export type { ImportModalType };

/** The content of the confirmation dialog; the texts are dictionary keys. */
export interface ConfirmModalOptions {
  title?: string;
  description?: string;
  confirmText?: string;
  closeText?: string;
  onConfirm?: () => void;
  onCancel?: () => void;
}

export interface ModalsContextValue {
  isImportModalOpen: boolean;
  importType: ImportModalType;
  openImportModal: (type: ImportModalType) => void;
  /** Closes the import dialog and dismisses every toast that has a text id. */
  closeImportModal: () => void;

  isSettingsModalOpen: boolean;
  openSettingsModal: () => void;
  closeSettingsModal: () => void;

  isImageModalOpen: boolean;
  openImageModal: (imageSrc: string, optionalImageList?: string[]) => void;
  closeImageModal: () => void;

  isDeleteProjectModalOpen: boolean;
  /** Asks before the open project is discarded; `continueFunction` runs when the user goes on. */
  openDeleteProjectModal: (continueFunction: () => void) => void;
  closeDeleteProjectModal: () => void;

  isConfirmModalOpen: boolean;
  openConfirmModal: (options: ConfirmModalOptions) => void;
  closeConfirmModal: () => void;
}

export const ModalsContext = createContext<ModalsContextValue | null>(null);

/** The modal registry of the page. */
export function useModals(): ModalsContextValue {
  const value = useContext(ModalsContext);
  if (!value) throw new Error("useModals must be used within a ModalProvider");
  return value;
}
