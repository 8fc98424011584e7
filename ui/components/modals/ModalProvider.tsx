import { useEffect, useMemo, useRef, useState, type ComponentType, type ReactNode } from "react";
import { dismissSituationToasts } from "@/components/ui/toaster";
import { ConfirmModal } from "./ConfirmModal";
import { DeleteProjectModal } from "./DeleteProjectModal";
import { ImageModal } from "./ImageModal";
import {
  ModalsContext,
  type ConfirmModalOptions,
  type ImportModalType,
  type ModalsContextValue,
} from "./modalContext";

/** The import dialog as the registry renders it. */
export type ImportDialogComponent = ComponentType<{ importType: ImportModalType }>;
/** The settings dialog as the registry renders it. */
export type SettingsDialogComponent = ComponentType;

export interface ModalProviderProps {
  children?: ReactNode;
  /** Rendered while the import dialog is open; it closes itself through `useModals`. */
  importDialog?: ImportDialogComponent;
  /** Rendered while the settings dialog is open; it closes itself through `useModals`. */
  settingsDialog?: SettingsDialogComponent;
}

interface Registry {
  import: { isOpen: boolean; type: ImportModalType };
  settings: { isOpen: boolean };
  image: { isOpen: boolean; imageSrc?: string; optionalImageList?: string[] };
  deleteProject: { isOpen: boolean; continueFunction?: () => void };
  confirmModal: { isOpen: boolean } & ConfirmModalOptions;
}

const INITIAL: Registry = {
  import: { isOpen: false, type: "NORMAL" },
  settings: { isOpen: false },
  image: { isOpen: false },
  deleteProject: { isOpen: false },
  confirmModal: { isOpen: false, description: "", confirmText: "", closeText: "" },
};

// Selectors of content that legitimately switches pointer events off on the body.
const POINTER_LOCK_OWNERS =
  '[role="dialog"], [role="alertdialog"], [role="menu"], [data-radix-popper-content-wrapper]';

/**
 * Radix switches the body's pointer events off while a dialog or menu is open;
 * when such content unmounts abruptly the style can stay behind and freeze the
 * page, so it is switched back on whenever nothing owns it.
 */
function useRepairPointerLock(): void {
  useEffect(() => {
    const body = document.body;
    const repair = () => {
      if (body.style.pointerEvents === "none" && !document.querySelector(POINTER_LOCK_OWNERS)) {
        body.style.pointerEvents = "";
      }
    };
    const observer = new MutationObserver(repair);
    observer.observe(body, { attributes: true, attributeFilter: ["style"] });
    return () => observer.disconnect();
  }, []);
}

/**
 * Remembers what had the focus when a dialog opened and gives it back when the
 * dialog has closed, so that a keyboard user goes on where they were. The
 * dialog library returns the focus only to a trigger of its own, and falls back
 * to the page body.
 */
function useFocusReturn() {
  const openers = useRef(new Map<string, HTMLElement>());
  const pending = useRef<HTMLElement[]>([]);

  // After every commit: the closed dialog has unmounted and its own focus
  // hand-back is queued, so this one, queued later, has the last word.
  useEffect(() => {
    if (pending.current.length === 0) return;
    const elements = pending.current;
    pending.current = [];
    setTimeout(() => {
      const active = document.activeElement;
      if (active && active !== document.body) return;
      elements.find((element) => element.isConnected)?.focus();
    }, 0);
  });

  return useMemo(
    () => ({
      opened(key: string) {
        const active = document.activeElement;
        if (!openers.current.has(key) && active instanceof HTMLElement && active !== document.body) {
          openers.current.set(key, active);
        }
      },
      closed(key: string) {
        const opener = openers.current.get(key);
        openers.current.delete(key);
        if (opener) pending.current.push(opener);
      },
    }),
    [],
  );
}

/** Owns the open state of every dialog and renders the open ones before its children. */
export function ModalProvider({
  children,
  importDialog: ImportDialog,
  settingsDialog: SettingsDialog,
}: ModalProviderProps) {
  const [registry, setRegistry] = useState<Registry>(INITIAL);
  useRepairPointerLock();
  const focusReturn = useFocusReturn();

  const value = useMemo<ModalsContextValue>(() => {
    // Opening merges the given fields; closing clears only the open flag.
    const open = <K extends keyof Registry>(key: K, fields: Partial<Registry[K]>) => {
      focusReturn.opened(key);
      setRegistry((current) => ({ ...current, [key]: { ...current[key], ...fields, isOpen: true } }));
    };
    const close = (key: keyof Registry) => {
      focusReturn.closed(key);
      setRegistry((current) => ({ ...current, [key]: { ...current[key], isOpen: false } }));
    };

    return {
      isImportModalOpen: registry.import.isOpen,
      importType: registry.import.type,
      openImportModal: (type) => open("import", { type }),
      closeImportModal: () => {
        close("import");
        dismissSituationToasts();
      },
      isSettingsModalOpen: registry.settings.isOpen,
      openSettingsModal: () => open("settings", {}),
      closeSettingsModal: () => close("settings"),
      isImageModalOpen: registry.image.isOpen,
      openImageModal: (imageSrc, optionalImageList) => open("image", { imageSrc, optionalImageList }),
      closeImageModal: () => close("image"),
      isDeleteProjectModalOpen: registry.deleteProject.isOpen,
      openDeleteProjectModal: (continueFunction) => open("deleteProject", { continueFunction }),
      closeDeleteProjectModal: () => close("deleteProject"),
      isConfirmModalOpen: registry.confirmModal.isOpen,
      openConfirmModal: (options) => open("confirmModal", options),
      closeConfirmModal: () => close("confirmModal"),
    };
  }, [registry, focusReturn]);

  const { image, deleteProject, confirmModal } = registry;
  return (
    <ModalsContext.Provider value={value}>
      {registry.import.isOpen && ImportDialog && <ImportDialog importType={registry.import.type} />}
      {registry.settings.isOpen && SettingsDialog && <SettingsDialog />}
      {image.isOpen && (
        <ImageModal
          isOpen
          imageSrc={image.imageSrc ?? ""}
          optionalImageList={image.optionalImageList}
          onClose={value.closeImageModal}
        />
      )}
      {deleteProject.isOpen && (
        <DeleteProjectModal
          isOpen
          continueFunction={deleteProject.continueFunction}
          onClose={value.closeDeleteProjectModal}
        />
      )}
      {confirmModal.isOpen && (
        <ConfirmModal
          isOpen
          title={confirmModal.title}
          description={confirmModal.description}
          confirmText={confirmModal.confirmText}
          closeText={confirmModal.closeText}
          onConfirm={confirmModal.onConfirm}
          onCancel={confirmModal.onCancel}
          onClose={value.closeConfirmModal}
        />
      )}
      {children}
    </ModalsContext.Provider>
  );
}
