import { create } from "zustand";
import { createProjectArtSlice } from "../artSlice";
import { createImportSlice } from "../importSlice";
import { createPackResetSlice } from "../packResetSlice";
import { createProjectSlice } from "../projectSlice";
import { createSessionSlice } from "../sessionSlice";
import { createSettingsSlice } from "../settingsSlice";
import { createSkinSlice } from "../skinSlice";
import { connectStoreShell, connectSteps, connectUsageTracker, type StepsPort } from "@/lib/ports";
import type { PackType } from "@/model/enums";
import type { AppState } from "../state/appState";
import { fakeShell, type FakeShell } from "@/lib/testing/fakeShell";

export interface TestLogLine {
  level: "ERROR" | "INFO" | "WARN" | "DEBUG";
  message: string;
  values: unknown[];
}

/** Stand-ins for the slices of other areas that our actions call. */
interface PeerFakes {
  language: string;
  isLanguageLoaded: boolean;
  logs: TestLogLine[];
  outputLogs: unknown[];
  deletedArtTypes: PackType[];
  changeLanguage(code: string, save?: boolean): Promise<void>;
  addError(message: string, ...values: unknown[]): void;
  addInfo(message: string, ...values: unknown[]): void;
  addWarn(message: string, ...values: unknown[]): void;
  addDebug(message: string, ...values: unknown[]): void;
  deletePackPropsByType(type: PackType): Promise<void>;
  /** The key itself: no dictionary is loaded. */
  t(key: string): string;
}

export type TestState = AppState & PeerFakes;

/**
 * A store of the project, settings, session, skin and import slices over a fake shell,
 * with small fakes of the language, build-log and art actions; with `art`,
 * the real art slice in place of the fake art action.
 */
export function createTestStore(shell: FakeShell = fakeShell(), options: { art?: boolean } = {}) {
  const steps: (string | null)[] = [];
  const stepsPort: StepsPort = {
    showStepsFor: (type) => void steps.push(type),
    reset: () => void steps.push(null),
    currentStep: () => 0,
    setCurrentStep: (index) => void steps.push(`step ${index}`),
  };
  const events: [string, unknown][] = [];
  connectStoreShell(shell);
  connectSteps(stepsPort);
  connectUsageTracker((name, value) => void events.push([name, value]));

  const store = create<TestState>()((set, get, api) => {
    const log =
      (level: TestLogLine["level"]) =>
      (message: string, ...values: unknown[]) =>
        void get().logs.push({ level, message, values });
    const own = {
      ...createProjectSlice(set as never, get as never, api as never),
      ...createSettingsSlice(set as never, get as never, api as never),
      ...createSessionSlice(set as never, get as never, api as never),
      ...createSkinSlice(set as never, get as never, api as never),
      ...createImportSlice(set as never, get as never, api as never),
      ...createPackResetSlice(set as never, get as never, api as never),
      ...(options.art ? createProjectArtSlice(set as never, get as never, api as never) : {}),
    };
    const peers: PeerFakes = {
      language: "en",
      isLanguageLoaded: false,
      logs: [],
      outputLogs: ["old line"],
      deletedArtTypes: [],
      changeLanguage: async (code, save = true) => {
        set({ language: code, isLanguageLoaded: true } as Partial<TestState>);
        if (save) await get().saveSettings();
      },
      addError: log("ERROR"),
      addInfo: log("INFO"),
      addWarn: log("WARN"),
      addDebug: log("DEBUG"),
      deletePackPropsByType: async (type) => void get().deletedArtTypes.push(type),
      t: (key) => key,
    };
    if (options.art) delete (peers as Partial<PeerFakes>).deletePackPropsByType;
    return { ...own, ...peers } as unknown as TestState;
  });
  return { store, shell, steps, events };
}
