import { AnimatePresence, motion } from "motion/react";
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { HomeBackground } from "@/components/home/HomeBackground";
import { PackTile } from "@/components/home/PackTile";
import { getTileState, HOME_TILES, type HomeTile } from "@/components/home/tiles";
import { useModals } from "@/components/modals/modalContext";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { markStartup, reportFirstPaint } from "@/lib/startup/firstPaint";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import { useT } from "@/store/useT";
import { goForward } from "@/store/wizard";

const SIDE_BUTTON =
  "h-12 border-[3px] border-black text-lg uppercase shadow-[4px_4px_0_0_rgb(12_22_36)] hover:bg-raspberry";

/** The first wizard step: pick what the project contains. */
export function HomePage() {
  const t = useT();
  const navigate = useNavigate();
  const { openImportModal, openDeleteProjectModal, isImportModalOpen } = useModals();
  const project = useAppStore((state) => state.project);
  const importedOrEdited = useAppStore((state) => state.importedOrEditedProject);
  const animatedLayout = useAppStore((state) => state.animatedLayout);
  const createProject = useAppStore((state) => state.createProject);
  const setImportedOrEditedProject = useAppStore((state) => state.setImportedOrEditedProject);
  const packType = project?.packType;
  const canStart = Boolean(packType) && packType !== PackType.NONE;

  useEffect(() => {
    markStartup("home");
    reportFirstPaint();
  }, []);

  useEffect(() => {
    if (!packType && importedOrEdited) setImportedOrEditedProject(false);
  }, [packType, importedOrEdited, setImportedOrEditedProject]);

  const choose = (tile: HomeTile, active: boolean) => {
    const apply = () => void createProject(tile.packType);
    if (active && importedOrEdited) openDeleteProjectModal(apply);
    else apply();
  };

  const start = () => {
    const route = goForward();
    setImportedOrEditedProject(true);
    void navigate(route);
  };

  const title = packType ? t("home.selectedPackType") + t(`home.${packType}`) : t("home.selectYourPackType");

  return (
    <div
      className="relative flex h-full min-h-[36rem] flex-col overflow-hidden bg-berry-blue"
      data-testid="home-page"
    >
      {/* The shapes rest while the import dialog is open: its analysis and import
          need the frames that the float would take (each one painted on the
          processor in a window without a GPU). */}
      <HomeBackground animated={animatedLayout && !isImportModalOpen} />
      <div className="relative z-10 mx-auto flex h-full w-full max-w-[44rem] flex-col justify-center gap-5 px-6 py-6">
        <div className="-mx-40 flex h-20 items-end justify-center">
          <AnimatePresence mode="wait" initial={false}>
            <motion.h1
              key={title}
              data-testid="home-title"
              className="text-center text-[2rem] leading-[2.4rem] font-extrabold tracking-wide text-balance whitespace-pre-wrap text-white uppercase [text-shadow:3px_3px_0_rgb(12_22_36)]"
              initial={{ opacity: 0, scale: 0.96 }}
              animate={{ opacity: 1, scale: 1 }}
              exit={{ opacity: 0, scale: 0.96 }}
              transition={{ duration: 0.2, ease: "easeOut" }}
            >
              {title}
            </motion.h1>
          </AnimatePresence>
        </div>
        <div className="grid grid-cols-3 gap-x-7 gap-y-4">
          {HOME_TILES.map((tile) => {
            const state = getTileState(tile.packType, project);
            return (
              <PackTile
                key={tile.packType}
                tile={tile}
                state={state}
                onChoose={() => choose(tile, state.active)}
              />
            );
          })}
        </div>
        <div className="mt-2 flex items-center justify-between">
          <Button
            variant="night-skye"
            className={cn(SIDE_BUTTON, "min-w-32 px-6")}
            data-testid="home-import"
            onClick={() => openImportModal("NORMAL")}
          >
            {t("home.importPackage")}
          </Button>
          <Button
            variant="night-skye"
            className={cn(SIDE_BUTTON, canStart ? "min-w-32" : "min-w-72", "px-6")}
            data-testid="home-start"
            disabled={!canStart}
            onClick={start}
          >
            {canStart ? t("home.start") : t("home.selectPackTypeToBegin")}
          </Button>
        </div>
      </div>
    </div>
  );
}
