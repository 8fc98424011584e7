import { RunError } from "@/lib/error/RunError";
import type { StoreLog } from "@/lib/log/storeLog";
import { ImportStatus } from "@/model/enums";
import type { InitialAnalyzeResult, PackAnalysis, Project, Skin } from "@/model/types";
import type { ImportFlags } from "../importFlags";
import type { NativeArchive } from "../nativeArchive";
import type { ImportModalType, ImportStatusRecord } from "../types";
import type { ImportHost } from "./host";

/** A merge the open project may not take: nothing of the import was installed, saved or copied. */
export class ImportRefused extends RunError {
  override name = "ImportRefused";
  constructor(userMessage: string) {
    super("Import refused", { userMessage });
  }
}

/** The values an import starts from. */
export interface ImportInput {
  /** The dialog the import was started from. */
  type: ImportModalType;
  packAnalysis: PackAnalysis | null;
  initialAnalyzeResult: InitialAnalyzeResult | null;
  /** Which parts to import. */
  flags: ImportFlags;
  /** The statuses as the dialog shows them when the run starts. */
  statuses: ImportStatusRecord;
  /** The open project, or null. */
  project: Project | null;
  /** The opened archive of a file source; null for a folder. */
  archive: NativeArchive | null;
  /** The settings' default partner art, for an import with art and without partner art. */
  defaultPartnerArt: Project["arts"]["partnerArt"];
  /** The names of a folder source's listing (a folder's with "/"); an archive's come with it. */
  folderNames?: readonly string[];
}

/**
 * One run's state in one place: the analysis as the run has it (a texture
 * pack may re-label it), the statuses of the parts, and the project once the
 * import has built it. Every change of a status is reported as it happens.
 */
export class ImportRun {
  readonly type: ImportModalType;
  readonly analysis: PackAnalysis;
  readonly initial: InitialAnalyzeResult;
  readonly flags: ImportFlags;
  readonly open: Project | null;
  readonly archive: NativeArchive | null;
  readonly defaultPartnerArt: ImportInput["defaultPartnerArt"];
  /** The source's listing, for what the copy leaves out of its packs. */
  readonly sourceNames: readonly string[];
  statuses: ImportStatusRecord;
  /** The project the import built, once it did. */
  project: Project | null = null;
  /** The first imported skin, once the skins are loaded. */
  skin: Skin | null = null;

  constructor(
    input: ImportInput & { packAnalysis: PackAnalysis; initialAnalyzeResult: InitialAnalyzeResult },
    readonly host: ImportHost,
  ) {
    const stored = input.packAnalysis;
    // The texture pack may re-label the analysis; the analysed record stays as it was.
    this.analysis = { ...stored, arts: { ...stored.arts } };
    this.initial = input.initialAnalyzeResult;
    this.type = input.type;
    this.flags = input.flags;
    this.open = input.project;
    this.archive = input.archive;
    this.defaultPartnerArt = input.defaultPartnerArt;
    this.sourceNames = input.archive?.names ?? input.folderNames ?? [];
    this.statuses = { ...input.statuses };
  }

  get log(): StoreLog {
    return this.host.log;
  }

  status(key: keyof ImportStatusRecord, value: ImportStatus): void {
    this.statuses = { ...this.statuses, [key]: value };
    this.host.report({ statuses: this.statuses });
  }

  /** After a failed copy nothing of the source is staged: no part may still show a green tick. */
  markNotStaged(): void {
    const next = { ...this.statuses };
    for (const key of Object.keys(next) as (keyof ImportStatusRecord)[]) {
      if (next[key] === ImportStatus.IMPORTED) next[key] = ImportStatus.ERROR_WHILE_IMPORTING;
    }
    this.statuses = next;
    this.host.report({ statuses: next });
  }

  /** A stop worded for the user: logged by the run as `message`, shown as the text of `key`. */
  stop(message: string, key: string, cause?: unknown): RunError {
    return new RunError(message, { userMessage: this.host.t(key), cause });
  }
}
