import { errorChainText } from "@/lib/error/RunError";
import { buildLogEntry, type OutputLog, type OutputLogType } from "@/lib/log/buildLogEntry";
import type { LogAction } from "@/lib/log/storeLog";
import type { Project } from "@/model/types";
import type { ArtFilesRun } from "@/packaging/art/artFiles";
import { checkProjectArts, checkProjectParts } from "@/packaging/checks/projectChecks";
import { stagingFolderOf } from "@/packaging/layout";
import type { AuthorSettings } from "@/packaging/writers/authorMetadata";
import {
  packagingProblems,
  recordingCommandFailures,
  recordingFileFailures,
  type FileFailure,
  type PackagingProblem,
  type RecordedFailure,
} from "./failureReport";
import type { PackagingHost, PackagingProgress, PackagingShell } from "./host";

/**
 * "unfinished" packages whatever the project holds: the part checks are
 * skipped, the art check's result is ignored, and every writer skips what is
 * missing and goes on.
 */
export type PackagingMode = "normal" | "unfinished";

/** The values a run starts from. */
export interface PackagingInput {
  project: Project;
  mode: PackagingMode;
  /** The settings the manifests' author metadata comes from. */
  authors: AuthorSettings;
}

/** What the package page shows of a run that failed once its files were being written. */
export interface PackagingFailure {
  /** The project the run packaged. */
  projectUuid: string;
  /** The error lines of the run's build log, or the error that ended the run. */
  errors: string[];
  /** What failed, as the creator reads it: which file of which part, and why. */
  problems: PackagingProblem[];
  /** The chosen zip path, when every step ran but failures held the zip back. */
  heldZipPath?: string;
  /** Where the held zip was written once the user asked for it. */
  savedZipPath?: string;
}

/** The log as the stages write it. */
export interface RunLogWriters {
  error: LogAction;
  info: LogAction;
  warn: LogAction;
}

/**
 * One run's state in one place: the project as the run has it, the lines it
 * logged and the file calls that failed (what the failure view tells), and
 * whether anything failed at all. The page clears the store's error flag on
 * a timer, even mid-run, so the run keeps its own record.
 */
export class PackagingRun implements ArtFilesRun {
  project: Project;
  readonly unfinished: boolean;
  readonly authors: AuthorSettings;
  /** The project passed every check when the run began: an unfinished package of it is a finished one. */
  readonly complete: boolean;
  /** The host's shell, with every failed file call recorded. */
  readonly shell: PackagingShell;
  /** The host's log, with every line kept for the failure view. */
  readonly log: RunLogWriters;
  /** Some step failed. */
  failed = false;
  /** The zip path is chosen: a failure from here on ends in the failure view. */
  writing = false;
  heldZipPath: string | undefined;
  savedZipPath: string | undefined;
  /** Set once a zip was written: whether it is an unfinished package. */
  zipUnfinished: boolean | undefined;
  private readonly lines: Pick<OutputLog, "type" | "message">[] = [];
  private readonly fileFailures: RecordedFailure[] = [];

  constructor(
    input: PackagingInput,
    readonly host: PackagingHost,
  ) {
    this.project = input.project;
    this.unfinished = input.mode === "unfinished";
    this.authors = input.authors;
    this.complete =
      checkProjectArts(input.project).success && checkProjectParts(input.project)?.success === true;
    const record = (failure: FileFailure) => this.fileFailures.push({ failure, at: this.lines.length });
    const files = recordingFileFailures(host.shell.files, record);
    const invoke = recordingCommandFailures(host.shell.invoke.bind(host.shell), record);
    this.shell = { ...host.shell, files, invoke };
    this.log = {
      error: this.kept("ERROR", host.log.error),
      info: this.kept("INFO", host.log.info),
      warn: this.kept("WARN", host.log.warn),
    };
  }

  private kept(type: OutputLogType, write: LogAction): LogAction {
    return (message, ...values) => {
      write(message, ...values);
      this.lines.push(buildLogEntry(type, message, values));
    };
  }

  /** Raises the error flag (the writers' and art files' setter). */
  readonly setPackagingError = (value: boolean): void => {
    if (value) this.failed = true;
    this.host.report({ packagingError: value });
  };

  /** The text of a dictionary key, placeholders filled. */
  readonly t: PackagingHost["t"] = (key, values) => this.host.t(key, values);

  report(progress: PackagingProgress): void {
    this.host.report(progress);
  }

  /** Takes the project as a stage changed it, and shows it. */
  update(project: Project): void {
    this.project = project;
    this.host.report({ project });
  }

  /** Empties the build log and the run's copy of it. */
  clearLog(): void {
    this.host.log.clear();
    this.lines.length = 0;
  }

  /** The project's staging folder, or null when its id is no UUID. */
  async stagingFolder(): Promise<string | null> {
    return stagingFolderOf(await this.shell.appDataDir(), this.project.uuid);
  }

  /** What the failure view shows, once a run that was writing files failed or stopped; else null. */
  async failure(stopped: unknown): Promise<PackagingFailure | null> {
    if (!this.writing || (!this.failed && stopped === undefined)) return null;
    const errors = this.lines.filter((line) => line.type === "ERROR").map((line) => line.message);
    const staging = (await this.stagingFolder().catch(() => null)) ?? "";
    return {
      projectUuid: this.project.uuid,
      errors: errors.length > 0 ? errors : [errorChainText(stopped)],
      problems: packagingProblems(this.lines, this.fileFailures, stopped, staging),
      ...(this.heldZipPath ? { heldZipPath: this.heldZipPath } : {}),
      ...(this.savedZipPath ? { savedZipPath: this.savedZipPath } : {}),
    };
  }
}
