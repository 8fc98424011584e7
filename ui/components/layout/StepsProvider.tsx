import { useEffect, type ReactNode } from "react";
import { useLocation } from "react-router";
import { useAppStore } from "@/store";
import { findStepIndex, useStepsStore, wizardOf, type StepsState } from "@/store/stepsStore";

/** The wizard state of the open project. */
export function useSteps(): Pick<
  StepsState,
  "sidebarSteps" | "currentStep" | "steps" | "setSidebarSteps" | "setCurrentStep"
> {
  const sidebarSteps = useStepsStore((state) => state.sidebarSteps);
  const currentStep = useStepsStore((state) => state.currentStep);
  const steps = useStepsStore((state) => state.steps);
  const setSidebarSteps = useStepsStore((state) => state.setSidebarSteps);
  const setCurrentStep = useStepsStore((state) => state.setCurrentStep);
  return { sidebarSteps, currentStep, steps, setSidebarSteps, setCurrentStep };
}

/** Keeps the wizard table in line with the project and the current step with the path. */
export function StepsProvider({ children }: { children?: ReactNode }) {
  const wizard = useAppStore((state) => wizardOf(state.project));
  const sidebarSteps = useStepsStore((state) => state.sidebarSteps);
  const { pathname } = useLocation();

  useEffect(() => {
    useStepsStore.getState().setSidebarSteps(wizard);
  }, [wizard]);

  useEffect(() => {
    const index = findStepIndex(sidebarSteps, pathname);
    if (index !== -1) useStepsStore.getState().setCurrentStep(index);
  }, [pathname, sidebarSteps]);

  return children;
}
