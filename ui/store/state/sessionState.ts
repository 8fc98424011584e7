import type { Session } from "@/model/types";
import type { PackType } from "@/model/enums";

export interface SessionSlice {
  /** The id of this run, from the native command `get_session_uuid`. */
  sessionUUID: string;
  /** The session id has been asked for; saving is allowed. */
  loadedSession: boolean;
  /** The session record as loaded. */
  session: Session | null;
  /** Reads the session id and record; start-up only. */
  loadSession(): Promise<void>;
  /** Rewrites the session file with the open project; true once written. */
  saveSession(): Promise<boolean>;
  /** Writes `project.json` of the open project; true once written. */
  saveProject(): Promise<boolean>;
  /**
   * `saveSession`, then `saveProject`; false when a write failed, or when a
   * project is open and the session record could not be read, after the
   * failure's message has been shown (the project stays as it is in the store).
   */
  saveAllData(): Promise<boolean>;
  /** Whether the open project has the part of `type`, or any part without a type. */
  isEditing(type?: PackType | null): boolean;
  /** Forgets the open project and the editing state; settings and session stay. */
  resetSession(): void;
  /** Deletes project folders older than `deleteProjectEveryTime` days, never the open one. */
  purgeOldProjects(): Promise<void>;
}
