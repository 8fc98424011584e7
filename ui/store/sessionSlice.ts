import { toast } from "sonner";
import { STEVE_SKIN } from "@/lib/skins";
import { PackType } from "@/model/enums";
import { hasAnyPart } from "@/model/packType";
import type { Project, Session } from "@/model/types";
import { storeLog } from "@/lib/log/storeLog";
import { writeFileAtomic } from "./persistence/atomicWrite";
import { isUuid, joinPath, PROJECT_FILE, PROJECTS_DIR, projectDir, sessionFile } from "@/model/paths";
import { purgeOldProjects } from "./persistence/purge";
import { toCompactJson } from "@/lib/serialize";
import { errorText } from "@/lib/error/RunError";
import { saveFailureKey, SessionNotLoadedError } from "./persistence/saveFailure";
import { parseSession, serializeSession } from "./persistence/sessionFile";
import { removeUnusedTranslations, withTranslationsApart } from "./persistence/translationFiles";
import { ports } from "@/lib/ports";
import { DEFAULT_SKIN_VIEWER_OPTIONS } from "./state/skinState";
import type { AppState, SliceCreator } from "./state/appState";
import type { SessionSlice } from "./state/sessionState";
export type { SessionSlice } from "./state/sessionState";

/** The message of a failed save; one at a time, gone once a save succeeds. */
export const PROJECT_SAVE_FAILED_TOAST_ID = "project-save-failed";

/** What one write of a save came to: nothing to write is no failure. */
type WriteOutcome = "written" | "skipped" | "failed";

/** The session id was missing or no uuid: told in the creator's language when a save meets it. */
const NO_SESSION_ID = Symbol("no session id");

/** A slice's own part of the session reset: the fields to set back. */
export type SessionResetHook = (state: AppState) => Partial<AppState> | undefined;
const resetHooks: SessionResetHook[] = [];

/** Lets a slice set its own editing state back when the session is reset. */
export function registerSessionReset(hook: SessionResetHook): () => void {
  resetHooks.push(hook);
  return () => {
    const index = resetHooks.indexOf(hook);
    if (index >= 0) resetHooks.splice(index, 1);
  };
}

/** Fields of other slices that the reset sets back, when the store has them. */
const PEER_RESETS: Record<string, () => unknown> = {
  outputLogs: () => [],
  packaging: () => false,
  passedForPackaging: () => false,
  skin: () => STEVE_SKIN,
  editingSkin: () => null,
  options: () => ({ ...DEFAULT_SKIN_VIEWER_OPTIONS }),
};

const PART_OF_EDIT: Partial<Record<PackType, keyof Project>> = {
  [PackType.WORLD]: "worldPack",
  [PackType.DYNAMIC_WORLD]: "dynamicWorldPack",
  [PackType.SKIN]: "skinPack",
  [PackType.TEXTURE_PACK]: "texturePack",
  [PackType.ADD_ON]: "addonPack",
};

function releaseUrl(url: string | undefined): void {
  if (url && url.startsWith("blob:") && typeof URL.revokeObjectURL === "function") {
    URL.revokeObjectURL(url);
  }
}

export const createSessionSlice: SliceCreator<SessionSlice> = (set, get) => {
  const log = storeLog(get);

  // Why the session record is not loaded yet, for the saves that meet it so.
  let loadProblem: unknown = NO_SESSION_ID;

  const askSessionId = async (): Promise<string> => {
    try {
      const answer = await ports.shell().invoke<unknown>("get_session_uuid");
      if (!isUuid(answer)) loadProblem = NO_SESSION_ID;
      return typeof answer === "string" ? answer : "";
    } catch (error) {
      loadProblem = error;
      return "";
    }
  };

  let loading: Promise<void> | null = null;

  const loadOnce = async (): Promise<void> => {
    const shell = ports.shell();
    if (!shell.isDesktopShell() || get().loadedSession) return;
    // An id that names no session folder is as good as none: it is asked for again.
    if (!isUuid(get().sessionUUID)) set({ sessionUUID: await askSessionId() });
    try {
      const path = sessionFile(await shell.appDataDir(), get().sessionUUID);
      // No usable id yet: the next save asks again.
      if (!path) return;
      const text = (await shell.files.exists(path))
        ? await shell.files.readTextFile(path).catch(() => "")
        : "";
      const session = text === "" ? null : parseSession(text);
      // Marked loaded only with the record in hand, so no save can write over
      // the native keys before they are read.
      set({ session, loadedSession: true });
      loadProblem = null;
      // Writes a missing record, and a project chosen while the session was loading.
      if (!session || get().project) await get().saveAllData();
    } catch (error) {
      log.error("[load] [loadSession] → Couldn't load the session | ", error);
      if (!get().loadedSession) loadProblem = error;
    }
  };

  // A failed save must not pass in silence: the edits stay in the window,
  // and the creator learns why they are not on disk.
  const tellFailure = async (error: unknown): Promise<void> => {
    const folder = await ports
      .shell()
      .appDataDir()
      .catch(() => "");
    toast.error(get().t(saveFailureKey(error), { reason: errorText(error), folder }), {
      id: PROJECT_SAVE_FAILED_TOAST_ID,
      duration: Infinity,
    });
    failureShown = true;
  };
  let failureShown = false;

  const writeSession = async (): Promise<WriteOutcome> => {
    const shell = ports.shell();
    if (!shell.isDesktopShell()) return "skipped";
    if (!get().loadedSession) await get().loadSession();
    if (!get().loadedSession) {
      // Without a project the native record already says all there is. With
      // one, the save is not whole, and the creator is told why.
      if (!get().project) return "skipped";
      const reason =
        loadProblem === NO_SESSION_ID ? get().t("project.saveFailed.noSessionId") : errorText(loadProblem);
      log.error("[saving] [saveSession] → The session record could not be read | ", reason);
      await tellFailure(new SessionNotLoadedError(reason, { cause: loadProblem }));
      return "failed";
    }
    try {
      const path = sessionFile(await shell.appDataDir(), get().sessionUUID);
      if (!path) return "skipped";
      await shell.files.mkdir(path.slice(0, path.lastIndexOf("/")), { recursive: true });
      const { session, sessionUUID, project } = get();
      const record: Session = session ?? { uuid: sessionUUID, changed: false };
      // The project's long translation lists are referenced in its folder, as in `project.json`.
      const folder = project ? projectDir(await shell.appDataDir(), project.uuid) : null;
      const text = folder
        ? await withTranslationsApart(shell.files, folder, (extra) =>
            serializeSession(record, project, extra),
          )
        : serializeSession(record, project);
      await writeFileAtomic(shell.files, path, text);
      return "written";
    } catch (error) {
      log.error("[saving] [saveSession] → Couldn't save the session | ", error);
      await tellFailure(error);
      return "failed";
    }
  };

  const writeProject = async (): Promise<WriteOutcome> => {
    log.debug("[DEBUG] [saving] [saveProject] → Saving Project | ", get().project?.uuid);
    const shell = ports.shell();
    // The project folder does not depend on the session: an unknown session
    // id keeps only the session record from being written.
    if (!shell.isDesktopShell() || !get().project) return "skipped";
    const uuid = get().project?.uuid ?? "";
    try {
      const folder = projectDir(await shell.appDataDir(), uuid);
      if (!folder) throw new Error(get().t("project.saveFailed.noProjectFolder"));
      if (!(await shell.files.exists(folder))) await shell.files.mkdir(folder, { recursive: true });
      const current = get().project;
      // Another project took its place meanwhile: never write it into this folder.
      if (!current || current.uuid !== uuid) return "skipped";
      // Taken after the last await, so no change made meanwhile is lost.
      const saved: Project = {
        ...current,
        dateUpdated: Math.max(Date.now(), current.dateUpdated + 1),
      };
      set({ project: saved });
      const text = await withTranslationsApart(shell.files, folder, (extra) => toCompactJson(saved, extra));
      await writeFileAtomic(shell.files, joinPath(folder, PROJECT_FILE), text);
      await removeUnusedTranslations(shell.files, folder, text).catch(() => undefined);
      return "written";
    } catch (error) {
      log.error("[saving] [saveProject] → Couldn't save the project | ", error);
      await tellFailure(error);
      return "failed";
    }
  };

  return {
    sessionUUID: "",
    loadedSession: false,
    session: null,

    loadSession: () => {
      // One load at a time: a save that finds the session unloaded joins it.
      loading ??= loadOnce().finally(() => {
        loading = null;
      });
      return loading;
    },

    saveSession: async () => (await writeSession()) === "written",
    saveProject: async () => (await writeProject()) === "written",

    saveAllData: async () => {
      // The project's record is written whatever became of the session's.
      const outcomes = [await writeSession(), await writeProject()];
      if (outcomes.includes("failed")) return false;
      if (failureShown && outcomes.includes("written")) {
        failureShown = false;
        toast.dismiss(PROJECT_SAVE_FAILED_TOAST_ID);
      }
      return true;
    },

    isEditing: (type) => {
      const project = get().project;
      if (!project) return false;
      const part = type ? PART_OF_EDIT[type] : undefined;
      return part ? project[part] !== null : hasAnyPart(project);
    },

    resetSession: () => {
      const state = get();
      for (const skin of state.project?.skinPack?.skinList ?? []) releaseUrl(skin.url_blob_path);
      const changes: Record<string, unknown> = { project: null };
      for (const [key, value] of Object.entries(PEER_RESETS)) {
        if (key in state) changes[key] = value();
      }
      for (const hook of resetHooks) Object.assign(changes, hook(state) ?? {});
      set(changes as Partial<AppState>);
      get().resetImport();
    },

    purgeOldProjects: async () => {
      const shell = ports.shell();
      // A damaged, missing or half-read settings file leaves the age unknown: nothing is deleted.
      if (!shell.isDesktopShell() || get().purgeAgeTrust !== "trusted") return;
      try {
        const projectsDir = joinPath(await shell.appDataDir(), PROJECTS_DIR);
        if (!(await shell.files.exists(projectsDir))) return;
        // A Projects folder that is a link leads somewhere else: never delete there.
        if ((await shell.files.lstat(projectsDir)).isSymlink) return;
        await purgeOldProjects({
          files: shell.files,
          projectsDir,
          now: Date.now(),
          maxAgeDays: get().deleteProjectEveryTime,
          openProject: () => get().project?.uuid,
        });
      } catch {
        // The purge reports nothing.
      }
    },
  };
};
