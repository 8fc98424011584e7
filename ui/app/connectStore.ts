import { connectSteps, connectUsageTracker } from "@/lib/ports";
import { trackAnalytic } from "@/store/services/analytics";
import { useStepsStore } from "@/store/stepsStore";

/**
 * Connects the central store to the wizard's steps store and the usage events. The store reaches the
 * desktop shell through the wrappers it is built with (ui/store/ports.ts).
 */
export function connectStore(): void {
  connectSteps({
    // The browser router keeps the page's path in the window's location.
    showStepsFor: (type) => useStepsStore.getState().installSteps(type, window.location.pathname),
    reset: () => useStepsStore.getState().setDefaultState(),
    currentStep: () => useStepsStore.getState().currentStep,
    setCurrentStep: (index) => useStepsStore.getState().setCurrentStep(index),
  });
  connectUsageTracker((name, value) => void trackAnalytic(name, value));
}
