// The import run, start to finish: the flagged parts read one after another,
// the project built or merged and saved, the source copied into `out/`, then
// the art loaded. It works on the values it is given and reaches the world
// through its host only.
import { RunError } from "@/lib/error/RunError";
import { ImportStatus } from "@/model/enums";
import type { InitialAnalyzeResult, PackAnalysis, Project, Skin } from "@/model/types";
import { clearReplacedParts } from "../staging/replacedStaging";
import type { ImportStatusRecord } from "../types";
import { copySource } from "./copySource";
import { finishImport } from "./finishImport";
import type { ImportHost } from "./host";
import { ImportRefused, ImportRun, type ImportInput } from "./importRun";
import { IMPORT_MESSAGES } from "./messages";
import { readParts } from "./readParts";

/** What a run leaves for the store to record. */
export interface ImportOutcome {
  /** The project the import built and installed; null when it stopped before. */
  project: Project | null;
  /** The first imported skin, for the 3D preview; null when none was loaded. */
  skin: Skin | null;
  statuses: ImportStatusRecord;
  /** Null on success; else what stopped the run, carrying what the user is told. */
  error: RunError | null;
  /**
   * How far it got: "refused" without an analysis, or when the open project
   * may not take the import (nothing changed; the statuses are as they were
   * when it started); "stopped" at a part that
   * could not be read (nothing merged, saved or copied); "finished" once the
   * project was built, even when its copy or art loading failed; "failed"
   * when something the run does not know of went wrong on the way.
   */
  reached: "refused" | "stopped" | "finished" | "failed";
  /** The analysis as the run used it (a texture pack may re-label it); null when refused. */
  packAnalysis: PackAnalysis | null;
  initialAnalyzeResult: InitialAnalyzeResult | null;
}

/** A stop of the run's own, worded for the user. */
const isTold = (error: unknown): error is RunError =>
  error instanceof RunError && error.userMessage !== undefined;

/** Anything else stops the run with its own text. */
const unknownStop = (error: unknown): RunError =>
  new RunError("Import failed", {
    userMessage: error instanceof Error ? error.message : String(error),
    cause: error,
  });

/**
 * Imports the analysed source. Never throws: a run that stops returns the
 * error the dialog shows, and the statuses as far as they got.
 */
export async function runImport(input: ImportInput, host: ImportHost): Promise<ImportOutcome> {
  host.log.info("|IMPORT| Importing Pack File [START]");
  const { packAnalysis, initialAnalyzeResult } = input;
  if (!packAnalysis || !initialAnalyzeResult) {
    host.log.error("[importing] [importPack] → Missing packAnalysis or initialAnalyze");
    return {
      project: null,
      skin: null,
      statuses: input.statuses,
      error: new RunError("Missing packAnalysis or initialAnalyze", {
        userMessage: host.t(IMPORT_MESSAGES.missingAnalysis),
      }),
      reached: "refused",
      packAnalysis: null,
      initialAnalyzeResult: null,
    };
  }
  const run = new ImportRun({ ...input, packAnalysis, initialAnalyzeResult }, host);
  const outcome = (error: RunError | null, reached: ImportOutcome["reached"]): ImportOutcome => ({
    project: run.project,
    skin: run.skin,
    statuses: run.statuses,
    error,
    reached,
    packAnalysis: run.analysis,
    initialAnalyzeResult: run.initial,
  });

  // The first unknown failure ends the run as it stands.
  const ended = (error: unknown, told: ImportOutcome["reached"]): ImportOutcome => {
    if (!isTold(error)) {
      host.log.error("[importing] [importPack] → Import failed | ", error);
      return outcome(unknownStop(error), "failed");
    }
    return outcome(error, told);
  };

  let parts;
  try {
    parts = await readParts(run);
  } catch (error) {
    // Nothing was merged, saved or copied: the dialog keeps the statuses until it is closed.
    return ended(error, "stopped");
  }
  run.status("marketingArts", ImportStatus.IMPORTED);
  run.status("storeArts", ImportStatus.IMPORTED);

  let stopped: RunError | null = null;
  try {
    await finishImport(run, parts);
    // A replaced part's old files must not travel into the next package.
    await clearReplacedParts(run.open, run.project, parts, host.log.error, host.shell);
    if (run.project) await copySource(run, run.project);
  } catch (error) {
    if (error instanceof ImportRefused) {
      run.statuses = { ...input.statuses };
      host.report({ statuses: run.statuses });
      return outcome(error, "refused");
    }
    if (!isTold(error)) return ended(error, "failed");
    stopped = error;
  }
  host.log.debug("[DEBUG] [import] [importPack] →  Finishing Import Pack File [END]");
  return outcome(stopped, "finished");
}
