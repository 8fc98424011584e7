/**
 * What the log manager hands to the page-side crash reporter. The reporter
 * itself (the Sentry SDK) is loaded only when a report address is configured,
 * so a build without one carries no reporting work at start-up.
 */

import type { ErrorReport, ReportClient, ReportContextSource } from "./reportTypes";

export type { ErrorReport, ReportClient, ReportContextSource };

/** The area tag of a message: "[packaging] [finish] → …" gives "packaging". */
export function errorSourceOf(message: string): string {
  const end = message.indexOf("]");
  if (end === -1) return "unknown";
  return message.slice(0, end).replace("[", "");
}

const MAX_CONTEXT_OBJECTS = 3;

function flattenForContext(record: object): Record<string, unknown> {
  const flat: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(record)) {
    if (value === null || typeof value !== "object" || value instanceof Date || value instanceof RegExp) {
      flat[key] = value;
    } else if (Array.isArray(value)) {
      flat[`${key}_length`] = value.length;
    } else {
      flat[`${key}_type`] = (value as { constructor?: { name?: string } }).constructor?.name ?? "Object";
    }
  }
  return flat;
}

/** The context map of a report: the non-error values of the log call, numbered from 1. */
export function buildLogContext(values: readonly unknown[]): Record<string, unknown> {
  const context: Record<string, unknown> = {};
  values
    .filter((value) => !(value instanceof Error))
    .forEach((value, index) => {
      const n = index + 1;
      try {
        if (value !== null && typeof value === "object") {
          if (n <= MAX_CONTEXT_OBJECTS) context[`object_${n}`] = flattenForContext(value);
        } else {
          context[`value_${n}`] = value;
        }
      } catch (error) {
        context[`error_parsing_object_${n}`] = String(error);
      }
    });
  return context;
}

export function buildErrorReport(message: string, values: readonly unknown[]): ErrorReport {
  const error = values.find((value): value is Error => value instanceof Error) ?? new Error(message);
  return {
    error,
    extra: { logMessage: message, logContext: buildLogContext(values) },
    tags: { errorType: error.name, errorSource: errorSourceOf(message) },
  };
}

let client: Promise<ReportClient | undefined> | undefined;

/** Options of the reporter's start. */
export interface ErrorReporterOptions {
  /** The report address; empty or missing keeps the reporter off. */
  dsn?: string;
  /** Read when a report is enriched. */
  readContext?: () => ReportContextSource;
}

/**
 * Starts the page-side reporter once. Without an address nothing is loaded and
 * reports are dropped; the log lines remain.
 */
export function initErrorReporter(options: ErrorReporterOptions): Promise<void> {
  const dsn = options.dsn?.trim();
  if (client || !dsn) return Promise.resolve();
  client = import("./sentryClient")
    .then((module) => module.startSentry(dsn, options.readContext ?? (() => ({}))))
    .catch((error: unknown) => {
      console.error("[ErrorReporter] Failed to start:", error);
      return undefined;
    });
  return client.then(() => undefined);
}

/** Hands one log call to the reporter; does nothing while the reporter is off. */
export async function reportError(message: string, values: readonly unknown[]): Promise<void> {
  if (!client) return;
  const report = buildErrorReport(message, values);
  (await client)?.capture(report);
}

/** Passes a route change to the reporter's navigation tracing. */
export function traceRouteChange(pathname: string): void {
  void client?.then((loaded) => loaded?.traceNavigation(pathname));
}
