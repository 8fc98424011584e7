import { useLocation } from "react-router";
import { AppRoutes } from "@/store/routes";
import { findStepIndex } from "@/store/stepsStore";
import { useT } from "@/store/useT";
import { useSteps } from "@/components/layout/StepsProvider";

/** The title of the step being shown, as a large heading; none on the package page. */
export function ProjectTitle() {
  const t = useT();
  const { sidebarSteps, currentStep } = useSteps();
  const { pathname } = useLocation();
  const onPackagePage = findStepIndex({ title: [], stepsPath: [AppRoutes.PROJECT.PACKAGE] }, pathname) === 0;
  if (onPackagePage) return null;
  const key = sidebarSteps.title[currentStep] ?? "/";
  return (
    <h1
      data-testid="project-title"
      className="mb-8 text-center text-5xl font-extrabold tracking-wide text-white uppercase [text-shadow:4px_4px_0_rgb(12_22_36)]"
    >
      {t(key)}
    </h1>
  );
}
