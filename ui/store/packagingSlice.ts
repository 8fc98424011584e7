import { ports } from "@/lib/ports";
import type { Project } from "@/model/types";
import type { PackagingHost, PackagingProgress } from "@/packaging/run/host";
import type { PackagingInput } from "@/packaging/run/packagingRun";
import {
  PACKAGING_STAGES,
  runPackaging,
  writeHeldPackage,
  type PackagingStages,
} from "@/packaging/run/runPackaging";
import { packagingToasts } from "@/packaging/run/toasts";
import type { AppState, SliceCreator } from "./state/appState";
import type { PackagingSlice } from "./state/packagingState";
export type { PackagingSlice } from "./state/packagingState";

type Set = Parameters<SliceCreator<PackagingSlice>>[0];

/** A project the run reports is recorded only while it is still the open one. */
function stillOpen(state: AppState, project: Project): Partial<AppState> {
  return state.project?.uuid === project.uuid ? { project } : {};
}

function recorded(state: AppState, progress: PackagingProgress): Partial<AppState> {
  const { project, outputZipFile, ...flags } = progress;
  return {
    ...flags,
    ...(project ? stillOpen(state, project) : {}),
    ...(outputZipFile === undefined ? {} : { outputZipFile: outputZipFile ?? undefined }),
  };
}

/** The store as a run's host: the shell, the build log, the texts, the toasts, and itself to record into. */
function storeHost(set: Set, get: () => AppState): PackagingHost {
  return {
    shell: ports.shell(),
    log: {
      error: (message, ...values) => get().addError(message, ...values),
      info: (message, ...values) => get().addInfo(message, ...values),
      warn: (message, ...values) => get().addWarn(message, ...values),
      clear: () => get().setOutputLogs([]),
    },
    t: (key, values) => get().t(key, values),
    toasts: packagingToasts,
    report: (progress) => set((current) => recorded(current, progress)),
    save: async (project) => {
      set((current) => stillOpen(current, project));
      await get().saveAllData();
    },
  };
}

function inputOf(state: AppState, project: Project, ignoreChecks: boolean): PackagingInput {
  const { projectMetadataAuthors, projectMetadataAuthorsSelectedType, projectMetadataUrl } = state;
  return {
    project,
    mode: ignoreChecks ? "unfinished" : "normal",
    authors: { projectMetadataAuthors, projectMetadataAuthorsSelectedType, projectMetadataUrl },
  };
}

/** The packaging slice over the given stages (tests hand in their own). */
export function packagingSliceWith(stages: PackagingStages): SliceCreator<PackagingSlice> {
  return (set, get) => ({
    packaging: false,
    setPackaging: (value) => set({ packaging: value }),
    packagingError: false,
    setPackagingError: (value) => set({ packagingError: value }),
    passedForPackaging: false,
    setPassedForPackaging: (value) => set({ passedForPackaging: value }),
    outputZipFile: undefined,
    setOutputZipFile: (path) => set({ outputZipFile: path }),
    outputUnfinished: false,
    packagingFailure: null,
    setPackagingFailure: (failure) => set({ packagingFailure: failure }),

    saveHeldPackage: async () => {
      const { packagingFailure: failure, project } = get();
      if (!failure?.heldZipPath || failure.savedZipPath || !project) return;
      set({ packaging: true });
      const input = { ...inputOf(get(), project, false), failure };
      const outcome = await writeHeldPackage(input, storeHost(set, get));
      set({ packaging: false, packagingFailure: outcome.failure });
    },

    packageProject: async (ignoreChecks = false) => {
      // An image dropped on the art page a moment ago is checked once it has reached its slot.
      await get().artSettled();
      const project = get().project;
      if (!project) return;
      set({ packagingFailure: null });
      const outcome = await runPackaging(inputOf(get(), project, ignoreChecks), storeHost(set, get), stages);
      set((state) => ({
        ...stillOpen(state, outcome.project),
        packaging: false,
        packagingFailure: outcome.failure,
        ...(outcome.unfinished === undefined ? {} : { outputUnfinished: outcome.unfinished }),
      }));
    },
  });
}

export const createPackagingSlice = packagingSliceWith(PACKAGING_STAGES);
