export interface UpdateSlice {
  /** The start-up check has run. */
  checkNewVersion: boolean;
  /** An update is known and not yet accepted. */
  foundNewVersion: boolean;
  /** The user accepted the download. */
  downloadNewVersion: boolean;
  setCheckNewVersion(value: boolean): void;
  setFoundNewVersion(value: boolean): void;
  setDownloadNewVersion(value: boolean): void;
  /**
   * The manual check (Update button, menu, settings): inside the shell and while
   * `CHECK_UPDATES` allows it, `foundNewVersion` takes the result. With
   * `clearFound` the flag is cleared before asking, so a finding shows a new
   * offer. Every outcome is told in a toast and the log: an update (the
   * offer), up to date, no update service in this build, checks switched off,
   * or the check failed and why. Never throws.
   */
  checkForUpdates(options?: { clearFound?: boolean }): Promise<void>;
  /** The start-up check: once per run, inside the shell, failures ignored. */
  runStartupUpdateCheck(): Promise<void>;
  /** The offer's confirmation: marks the download accepted and starts it. */
  acceptUpdate(): void;
  /** Asks again, then downloads, installs and relaunches; one run at a time, never throws. */
  downloadAndInstallUpdate(): Promise<void>;
}
