import { FileArchive, Folder, Undo2 } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { Modal } from "@/components/modals/Modal";
import { ModalCloseButton } from "@/components/modals/ModalParts";
import { useModals, type ImportModalType } from "@/components/modals/modalContext";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { toast } from "@/components/ui/toaster";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { importInfoKey, importItemsFor } from "@/import/importItems";
import { NOT_VALID_PACK_KEY, NOT_VALID_PACK_TOAST_ID } from "@/import/analysis/openFileOrFolder";
import { PROJECT_FOUND_TOAST_ID } from "@/import/run/messages";
import { useAppStore } from "@/store";
import type { ImportDialogStep } from "@/store/importSlice";
import { PackType } from "@/model/enums";
import { AppRoutes } from "@/store/routes";
import { useT } from "@/store/useT";
import { ImportItemRow } from "./ImportItemRow";

/** The warning that an import would replace the open project; closing the dialog clears it. */
export { PROJECT_FOUND_TOAST_ID };

/** An archive refused as a ZIP bomb. */
export const ZIP_BOMB_TOAST_ID = "zip-bomb";
const ZIP_BOMB_KEY = "pack.errors.import.zipBomb";

const OPEN_BUTTONS = [
  { id: "open-file-button", label: "pack.import.openFile", Icon: FileArchive, folder: false },
  { id: "open-folder-button", label: "pack.import.openFolder", Icon: Folder, folder: true },
] as const;

const PANEL_MOTION = {
  initial: { opacity: 0, height: 0 },
  animate: { opacity: 1, height: "auto" },
  exit: { opacity: 0, height: 0 },
  transition: { duration: 0.3, ease: "easeInOut" },
} as const;

/** Picks an archive or folder, shows what was found for this dialog type and imports it. */
export function ImportModal({ importType }: { importType: ImportModalType }) {
  const t = useT();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const { closeImportModal, openConfirmModal } = useModals();
  const importState = useAppStore((state) => state.importState);
  const projectHasParts = useAppStore(
    (state) => (state.project?.packType ?? PackType.NONE) !== PackType.NONE,
  );
  const { setImportFlag, resetImport, openSource, startImport, discardImport } = useAppStore.getState();
  const { packAnalysis, packFilePath, importing, fileLoaded, importFlags, importStatus } = importState;

  const items = importItemsFor(importType);
  const found = packAnalysis ? items.filter((item) => item.found(packAnalysis, importType)) : [];
  // World files with no world read from them: say why, so packs beside them are not just "nothing".
  const worldNotRead =
    packAnalysis !== null &&
    importState.initialAnalyzeResult?.hasWorldFiles === true &&
    !packAnalysis.isWorldPack &&
    !packAnalysis.isDynamicWorldPack;
  const anyFlag = Object.values(importFlags).some(Boolean);
  // From the pick until the analysis ends (an automatic import then shows its own progress),
  // so a large source never looks idle.
  const [analysing, setAnalysing] = useState(false);
  const canImport = packFilePath !== null && !importing && !analysing && packAnalysis !== null && anyFlag;
  const showStatus = importing || fileLoaded;

  const closeAndReset = () => {
    resetImport();
    closeImportModal();
  };

  /** What the store decided, shown. */
  const show = (step: ImportDialogStep) => {
    switch (step.next) {
      case "warned":
        // Closing dismisses the dialog's toasts: the warning comes after it.
        closeImportModal();
        toast.warning(t("pack.warnings.import.projectFound"), { id: PROJECT_FOUND_TOAST_ID });
        return;
      case "imported":
        closeImportModal();
        if (pathname === AppRoutes.HOME) void navigate(AppRoutes.PROJECT.ART);
        return;
      case "failed":
        toast.error(step.message);
        return;
      case "unreadable":
        if (step.zipBomb) toast.error(t(ZIP_BOMB_KEY), { id: ZIP_BOMB_TOAST_ID });
        else toast.error(t(NOT_VALID_PACK_KEY), { id: NOT_VALID_PACK_TOAST_ID });
        return;
      default:
        return;
    }
  };

  const open = async (folder: boolean) => {
    try {
      show(await openSource(importType, folder, () => setAnalysing(true)));
    } finally {
      setAnalysing(false);
    }
  };

  // The reset deletes the open project's folder: a project with parts is only discarded once confirmed.
  const reset = () => {
    if (!projectHasParts) {
      void discardImport();
      return;
    }
    openConfirmModal({
      title: "pack.import.resetConfirm.title",
      description: "pack.import.resetConfirm.description",
      confirmText: "pack.import.resetConfirm.confirm",
      closeText: "common.cancel",
      onConfirm: () => void discardImport(),
    });
  };

  return (
    <Modal
      isOpen
      onClose={closeAndReset}
      size="2xl"
      title=" "
      showCloseButton={false}
      className="bg-night-skye"
      data-testid="import-dialog"
    >
      <div className="flex max-h-[85vh] flex-col">
        <header className="flex items-start justify-between gap-4 px-6 pt-5 pb-3">
          <div className="flex flex-col gap-1">
            <h2 className="text-xl font-bold">{t("pack.import.modalImportMainTitle")}</h2>
            <p className="text-sm text-foreground/80" data-testid="import-info">
              {t(importInfoKey(importType))}
            </p>
          </div>
          <ModalCloseButton onClose={closeAndReset} />
        </header>

        <div className="min-h-0 flex-1 overflow-y-auto px-6 py-3">
          <section className="flex flex-col gap-3">
            <h3 className="font-bold">{t("pack.import.selectSource")}</h3>
            <div className="grid grid-cols-2 gap-3">
              {OPEN_BUTTONS.map(({ id, label, Icon, folder }) => (
                <Button
                  key={id}
                  variant="secondary"
                  className="border-2 border-black bg-nearly-black"
                  id={id}
                  data-testid={id}
                  disabled={importing || analysing}
                  onClick={() => void open(folder)}
                >
                  <Icon className="size-5" />
                  {t(label)}
                </Button>
              ))}
            </div>
            {packFilePath !== null && (
              <p className="truncate text-sm" title={packFilePath} data-testid="import-selected">
                <span className="font-bold">{t("common.selected")}</span>: {packFilePath}
              </p>
            )}
            {analysing && !importing && (
              <p className="flex items-center gap-2 text-sm" data-testid="import-analysing">
                <Spinner className="size-4" label={t("pack.import.analysing")} />
                {t("pack.import.analysing")}
              </p>
            )}
          </section>

          <AnimatePresence initial={false}>
            {packAnalysis && (
              <motion.section
                key="analysis"
                {...PANEL_MOTION}
                className="overflow-hidden"
                data-testid="import-analysis"
              >
                <h3 className="pt-5 pb-3 font-bold">{t("pack.import.analysisResults")}</h3>
                {items.length === 0 ? (
                  <p className="text-sm text-foreground/80">{t("pack.import.noItemsForType")}</p>
                ) : found.length === 0 ? (
                  <>
                    <p className="text-sm text-foreground/80">{t("pack.import.noCompatibleContentFound")}</p>
                    {worldNotRead && (
                      <p className="pt-2 text-sm text-foreground/80" data-testid="import-world-not-read">
                        {t("pack.import.worldNotRead")}
                      </p>
                    )}
                  </>
                ) : (
                  <ul className="flex flex-col gap-2">
                    {found.map((item) => (
                      <ImportItemRow
                        key={item.key}
                        item={item}
                        checked={importFlags[item.flag]}
                        importing={importing}
                        status={showStatus ? item.status(importStatus) : null}
                        onCheckedChange={(value) => setImportFlag(item.flag, value)}
                      />
                    ))}
                  </ul>
                )}
              </motion.section>
            )}
          </AnimatePresence>
        </div>

        <footer className="flex items-center justify-end gap-3 border-t-2 border-black px-6 py-4">
          <Tooltip>
            <TooltipTrigger asChild>
              {/* The wrapper keeps the tooltip reachable while the button is disabled. */}
              <span>
                <Button
                  variant="destructive"
                  aria-label={t("pack.import.resetTooltip")}
                  data-testid="reset-pack-button"
                  disabled={packFilePath === null || importing}
                  onClick={reset}
                >
                  <Undo2 className="size-5" />
                </Button>
              </span>
            </TooltipTrigger>
            <TooltipContent>{t("pack.import.resetTooltip")}</TooltipContent>
          </Tooltip>
          <Button
            data-testid="import-button"
            disabled={!canImport}
            onClick={() => void startImport(importType).then(show)}
          >
            {importing ? t("pack.import.status.importContent") : t("pack.import.importAction")}
          </Button>
        </footer>
      </div>
    </Modal>
  );
}
