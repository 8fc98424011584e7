import {
  ChevronLeft,
  ChevronRight,
  Combine,
  Globe,
  Images,
  Palette,
  Puzzle,
  Shirt,
  type LucideIcon,
} from "lucide-react";
import { Fragment, useMemo, type KeyboardEvent, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useSteps } from "@/components/layout/StepsProvider";
import { checkWizardStep } from "@/packaging/checks/projectChecks";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import type { Project } from "@/model/types";
import { AppRoutes } from "@/store/routes";
import { findStepIndex, getSidebarSteps, useStepsStore, wizardOf } from "@/store/stepsStore";
import { useT } from "@/store/useT";
import { goBackward, goForward } from "@/store/wizard";

const STEP_ICONS: Record<string, LucideIcon> = {
  "project.art": Images,
  "project.world": Globe,
  "project.skinPack": Shirt,
  "project.texturePack": Palette,
  "project.package": Combine,
  "project.dynamicWorld": Puzzle,
  "project.addOn": Puzzle,
};

export type StepState = "current" | "passed" | "failed" | "upcoming";

/** How the progress bar draws step `index` (from 1) while `currentStep` is shown. */
export function stepState(index: number, currentStep: number, checkPasses: boolean): StepState {
  if (index === currentStep) return "current";
  if (index < currentStep) return checkPasses ? "passed" : "failed";
  return "upcoming";
}

const STATE_COLOURS: Record<StepState, string> = {
  current: "bg-raspberry",
  passed: "bg-raspberry",
  failed: "bg-yellow-500",
  upcoming: "bg-night-skye",
};

function ProgressBar({ project }: { project: Project }) {
  const navigate = useNavigate();
  const { currentStep, setCurrentStep } = useSteps();
  const t = useT();
  const wizard = wizardOf(project);
  const table = useMemo(() => getSidebarSteps(wizard), [wizard]);
  // Recomputed whenever the project changes.
  const checks = useMemo(() => table.title.map((title) => checkWizardStep(title, project)), [table, project]);

  const choose = (index: number) => {
    void navigate(table.stepsPath[index]);
    setCurrentStep(index);
  };
  const onKeyDown = (index: number) => (event: KeyboardEvent) => {
    if (event.key === " ") {
      event.preventDefault();
      choose(index);
    }
  };
  const onKeyUp = (index: number) => (event: KeyboardEvent) => {
    if (event.key === "Enter" && useAppStore.getState().editingSkin === null) choose(index);
  };

  const indices = table.title.map((_, index) => index).slice(1);
  return (
    <nav aria-label="Progress" className="flex items-center" data-testid="progress-bar">
      {indices.map((index, position) => {
        const state = stepState(index, currentStep, checks[index]);
        const Icon = STEP_ICONS[table.title[index]] ?? Puzzle;
        const last = position === indices.length - 1;
        const lineColour = state === "current" ? STATE_COLOURS.upcoming : STATE_COLOURS[state];
        return (
          <Fragment key={table.stepsPath[index]}>
            <div
              role="button"
              tabIndex={0}
              aria-label={t(table.title[index])}
              aria-current={state === "current" ? "step" : undefined}
              data-testid={`progress-step-${index}`}
              data-state={state}
              onClick={() => choose(index)}
              onKeyDown={onKeyDown(index)}
              onKeyUp={onKeyUp(index)}
              className={cn(
                "flex size-11 cursor-pointer items-center justify-center rounded-full border-4 border-nearly-black text-nearly-black transition-colors outline-none hover:bg-raspberry focus-visible:ring-2 focus-visible:ring-white",
                STATE_COLOURS[state],
              )}
            >
              <Icon className="size-5" strokeWidth={2.5} />
            </div>
            {!last && (
              <div aria-hidden className={cn("h-1.5 w-6 border-y-2 border-nearly-black", lineColour)} />
            )}
          </Fragment>
        );
      })}
    </nav>
  );
}

function AddSkinPackButton({ project }: { project: Project }) {
  const t = useT();
  const navigate = useNavigate();
  const disabled =
    project.packType === PackType.WORLD_SKIN ||
    project.packType === PackType.MASHUP ||
    project.packType === PackType.DYNAMIC_WORLD_SKIN;
  return (
    <Button
      variant="night-skye"
      className="border-[3px] border-black hover:bg-raspberry"
      disabled={disabled}
      data-testid="add-skin-pack"
      onClick={async () => {
        if (project.packType === PackType.WORLD_SKIN) return;
        await useAppStore.getState().createProject(PackType.SKIN);
        useStepsStore.getState().setCurrentStep(2);
        void navigate(AppRoutes.PROJECT.SKIN_PACK);
      }}
    >
      {t("pack.world.addSkinPack")}
    </Button>
  );
}

const SIDE_BUTTON =
  "sticky top-[calc(50vh-200px)] size-14 border-[3px] border-black bg-night-skye text-white hover:bg-raspberry";

/** Previous and next buttons around the page, and the step progress at the bottom of the window. */
export function StepProgressBar({ children }: { children?: ReactNode }) {
  const t = useT();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const project = useAppStore((state) => state.project);
  const { currentStep, steps } = useSteps();
  const hasType = Boolean(project?.packType);
  const onWorldPage = findStepIndex({ title: [], stepsPath: [AppRoutes.PROJECT.WORLD] }, pathname) === 0;

  const move = (route: () => string) => {
    if (!hasType) return;
    void navigate(route());
  };

  return (
    <div className="relative flex min-h-full flex-col">
      <div className="flex flex-1 gap-6 px-6 pt-10 pb-28">
        <div className="shrink-0">
          <Button
            size="icon"
            className={SIDE_BUTTON}
            aria-label={t("common.previous")}
            data-testid="wizard-prev"
            disabled={currentStep === 0}
            onClick={() => move(goBackward)}
          >
            <ChevronLeft className="size-8" strokeWidth={3} />
          </Button>
        </div>
        <main className="min-w-0 flex-1">{children}</main>
        <div className="shrink-0">
          <Button
            size="icon"
            className={SIDE_BUTTON}
            aria-label={t("common.next")}
            data-testid="wizard-next"
            disabled={steps === currentStep + 1}
            onClick={() => move(goForward)}
          >
            <ChevronRight className="size-8" strokeWidth={3} />
          </Button>
        </div>
      </div>
      <div className="fixed inset-x-0 bottom-0 z-10 flex items-center justify-between px-6 py-4">
        <div>
          {onWorldPage && project ? (
            <AddSkinPackButton project={project} />
          ) : (
            <Button aria-hidden tabIndex={-1} className="invisible">
              {t("pack.world.addSkinPack")}
            </Button>
          )}
        </div>
        {project && <ProgressBar project={project} />}
      </div>
    </div>
  );
}
