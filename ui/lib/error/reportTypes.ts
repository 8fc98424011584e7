// The records that pass between the error reporter and its lazily loaded client.

/** One report: the error with the log call's message and context. */
export interface ErrorReport {
  error: Error;
  extra: { logMessage: string; logContext: Record<string, unknown> };
  tags: { errorType: string; errorSource: string };
}

/** The loaded reporter, as the log manager sees it. */
export interface ReportClient {
  capture(report: ErrorReport): void;
  traceNavigation(name: string): void;
}

/** Settings and project as the report enrichment reads them; every field may be missing. */
export interface ReportContextSource {
  settings?: Record<string, unknown> | null;
  /** The settings state's `loaded` flag. */
  settingsLoaded?: boolean;
  project?: Record<string, unknown> | null;
}
