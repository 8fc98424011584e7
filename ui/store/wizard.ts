import { useAppStore } from "./index";
import { currentStepRoute, stepBackward, stepForward } from "./stepsStore";

const hasProject = () => useAppStore.getState().project !== null;

/** Route of the next wizard step, advancing the current step; the caller navigates there. */
export function goForward(): string {
  return stepForward(hasProject());
}

/** Route of the previous wizard step, moving the current step back. */
export function goBackward(): string {
  return stepBackward(hasProject());
}

/** Route of the wizard step being shown. */
export function getCurrentStepRoute(): string {
  return currentStepRoute(hasProject());
}
