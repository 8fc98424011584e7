import { create } from "zustand";
import { PackType } from "@/model/enums";
import type { Project } from "@/model/types";
import { AppRoutes } from "./routes";

/** The wizard of one pack type: step title keys and their routes, index-aligned. */
export interface SidebarSteps {
  title: string[];
  stepsPath: string[];
}

type Step = readonly [title: string, path: string];

const HOME_STEP: Step = ["packType", AppRoutes.HOME];
const ART: Step = ["project.art", AppRoutes.PROJECT.ART];
const SKIN_PACK: Step = ["project.skinPack", AppRoutes.PROJECT.SKIN_PACK];
const WORLD: Step = ["project.world", AppRoutes.PROJECT.WORLD];
const DYNAMIC_WORLD: Step = ["project.dynamicWorld", AppRoutes.PROJECT.DYNAMIC];
const TEXTURE_PACK: Step = ["project.texturePack", AppRoutes.PROJECT.TEXTURE_PACK];
const ADD_ON: Step = ["project.addOn", AppRoutes.PROJECT.ADDON];
const PACKAGE: Step = ["project.package", AppRoutes.PROJECT.PACKAGE];

/** The wizard of an add-on imported with a skin pack beside it: no pack type of its own. */
const ADD_ON_WITH_SKIN_PACK = "add_on+skin_pack";

// The steps between the home step and the package step. A mash-up always lists
// the world page, also when its world part is a dynamic world.
const MIDDLE_STEPS: Record<string, readonly Step[]> = {
  skin: [ART, SKIN_PACK],
  world: [ART, WORLD],
  dynamic_world: [ART, DYNAMIC_WORLD],
  texture: [ART, TEXTURE_PACK],
  add_on: [ART, ADD_ON],
  [ADD_ON_WITH_SKIN_PACK]: [ART, SKIN_PACK, ADD_ON],
  world_skin: [ART, SKIN_PACK, WORLD],
  dynamic_world_skin: [ART, SKIN_PACK, DYNAMIC_WORLD],
  texture_skin: [ART, SKIN_PACK, TEXTURE_PACK],
  world_texture: [ART, WORLD, TEXTURE_PACK],
  dynamic_world_texture: [ART, DYNAMIC_WORLD, TEXTURE_PACK],
  mashup: [ART, SKIN_PACK, WORLD, TEXTURE_PACK],
};

function toTable(steps: readonly Step[]): SidebarSteps {
  return { title: steps.map(([title]) => title), stepsPath: steps.map(([, path]) => path) };
}

/**
 * Which wizard a project shows: its pack type's, except that an add-on whose
 * import brought a skin pack beside it shows the skin page too.
 */
export function wizardOf(project: Pick<Project, "packType" | "skinPack"> | null | undefined): string | null {
  if (!project) return null;
  return project.packType === PackType.ADD_ON && project.skinPack != null
    ? ADD_ON_WITH_SKIN_PACK
    : project.packType;
}

/** The wizard of a pack type (or of `wizardOf`); "none" and anything unknown give the home step alone. */
export function getSidebarSteps(packType: string | null | undefined): SidebarSteps {
  const middle = packType != null && Object.hasOwn(MIDDLE_STEPS, packType) ? MIDDLE_STEPS[packType] : null;
  return toTable(middle ? [HOME_STEP, ...middle, PACKAGE] : [HOME_STEP]);
}

/** Position of a path in a table, tried with a trailing slash first; -1 when absent. */
export function findStepIndex(table: SidebarSteps, path: string): number {
  if (!path.endsWith("/")) {
    const withSlash = table.stepsPath.indexOf(`${path}/`);
    if (withSlash !== -1) return withSlash;
  }
  return table.stepsPath.indexOf(path);
}

export interface StepsState {
  sidebarSteps: SidebarSteps;
  /** Number of entries of `sidebarSteps`, set together with it. */
  steps: number;
  /** Index of the step being shown. */
  currentStep: number;
  setSidebarSteps: (packType: string | null | undefined) => void;
  setCurrentStep: (index: number) => void;
  /** Back to the home-only table at step 0; `steps` is set again by the next table. */
  setDefaultState: () => void;
  /** Installs the table of a pack type and puts `currentStep` on the page at `path` (0 when absent). */
  installSteps: (packType: string | null | undefined, path: string) => void;
}

const HOME_ONLY = getSidebarSteps(null);

/** The small store of the wizard steps, beside the central store; not persisted. */
export const useStepsStore = create<StepsState>()((set) => ({
  sidebarSteps: HOME_ONLY,
  steps: HOME_ONLY.title.length,
  currentStep: 0,
  setSidebarSteps: (packType) => {
    const sidebarSteps = getSidebarSteps(packType);
    set({ sidebarSteps, steps: sidebarSteps.title.length });
  },
  setCurrentStep: (index) => set({ currentStep: index }),
  setDefaultState: () => set({ sidebarSteps: HOME_ONLY, currentStep: 0 }),
  installSteps: (packType, path) => {
    const sidebarSteps = getSidebarSteps(packType);
    const index = findStepIndex(sidebarSteps, path);
    set({ sidebarSteps, steps: sidebarSteps.title.length, currentStep: Math.max(index, 0) });
  },
}));

/** Route of the next step, advancing `currentStep`; "/" when there is no project or no next step. */
export function stepForward(hasProject: boolean): string {
  if (!hasProject) return AppRoutes.HOME;
  const { sidebarSteps, currentStep } = useStepsStore.getState();
  const last = sidebarSteps.stepsPath.length - 1;
  if (currentStep >= last) return AppRoutes.HOME;
  const next = Math.max(0, currentStep + 1);
  useStepsStore.setState({ currentStep: next });
  return sidebarSteps.stepsPath[next] ?? AppRoutes.HOME;
}

/** Route of the previous step, moving `currentStep` back; "/" at step 0 or without a project. */
export function stepBackward(hasProject: boolean): string {
  if (!hasProject) return AppRoutes.HOME;
  const { sidebarSteps, currentStep } = useStepsStore.getState();
  if (currentStep <= 0) return AppRoutes.HOME;
  const previous = currentStep - 1;
  useStepsStore.setState({ currentStep: previous });
  return sidebarSteps.stepsPath[previous] ?? AppRoutes.HOME;
}

/** Route of the step being shown; "/" without a project. */
export function currentStepRoute(hasProject: boolean): string {
  if (!hasProject) return AppRoutes.HOME;
  const { sidebarSteps, currentStep } = useStepsStore.getState();
  return sidebarSteps.stepsPath[currentStep] ?? AppRoutes.HOME;
}
