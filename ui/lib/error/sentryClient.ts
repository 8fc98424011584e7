import * as Sentry from "@sentry/browser";
import type { Breadcrumb, BrowserOptions, Event } from "@sentry/browser";
import * as app from "@/ipc/app";
import { invoke, isDesktopShell, type InvokeArgs, type InvokeOptions } from "@/ipc/core";
import * as os from "@/ipc/os";
import type { ErrorReport, ReportClient, ReportContextSource } from "./reportTypes";

type Call = (command: string, args?: InvokeArgs, options?: InvokeOptions) => Promise<unknown>;

/** True for the shell's own command channel, whose traffic is never reported. */
export function isCommandChannelUrl(url: unknown): boolean {
  if (typeof url !== "string") return false;
  if (url.startsWith("ipc://")) return true;
  return /^https?:\/\/ipc\.localhost(?=[:/?#]|$)/i.test(url);
}

/**
 * The page's link to the native crash reporter. The first failed call turns the
 * relay off for the rest of the page's life, so a shell without the relay costs
 * one console line, not one per event.
 */
export interface Relay {
  readonly failed: boolean;
  sendEnvelope(body: string | Uint8Array): Promise<void>;
  /** Relays a breadcrumb and returns null: the page-side reporter keeps none itself. */
  relayBreadcrumb(breadcrumb: Breadcrumb): null;
}

export function createRelay(call: Call = invoke, inShell: () => boolean = isDesktopShell): Relay {
  let failed = false;
  const fail = (what: string) => (error: unknown) => {
    failed = true;
    console.error(`[ErrorReporter] Failed to relay ${what}:`, error);
  };
  return {
    get failed() {
      return failed;
    },
    async sendEnvelope(body) {
      if (failed || !inShell()) return;
      const bytes = typeof body === "string" ? new TextEncoder().encode(body) : body;
      try {
        await call("plugin:sentry|envelope", {}, { body: bytes });
      } catch (error) {
        fail("envelope")(error);
      }
    },
    relayBreadcrumb(breadcrumb) {
      if (failed || !inShell() || isCommandChannelUrl(breadcrumb.data?.url)) return null;
      try {
        call("plugin:sentry|breadcrumb", { breadcrumb }).catch(fail("breadcrumb"));
      } catch (error) {
        fail("breadcrumb")(error);
      }
      return null;
    },
  };
}

/** A transport that hands every envelope to the relay and answers 200 whatever happens. */
export function relayTransport(relay: Relay): NonNullable<BrowserOptions["transport"]> {
  return (options) =>
    Sentry.createTransport(options, async (request) => {
      await relay.sendEnvelope(request.body);
      return { statusCode: 200 };
    });
}

/** Facts about the program and the system, read once from the shell. */
export interface ShellFacts {
  appName?: string;
  appVersion?: string;
  shellVersion?: string;
  osType?: string;
  platform?: string;
  osVersion?: string;
  arch?: string;
}

async function readShellFacts(): Promise<ShellFacts> {
  if (!isDesktopShell()) return {};
  const asks: Record<keyof ShellFacts, () => Promise<string>> = {
    appName: app.getName,
    appVersion: app.getVersion,
    shellVersion: app.getShellVersion,
    osType: os.osType,
    platform: os.platform,
    osVersion: os.version,
    arch: os.arch,
  };
  const entries = await Promise.all(
    Object.entries(asks).map(async ([key, ask]) => {
      try {
        const value: unknown = await ask();
        return [key, typeof value === "string" ? value : undefined] as const;
      } catch {
        return [key, undefined] as const;
      }
    }),
  );
  return Object.fromEntries(entries) as ShellFacts;
}

function isPresent(part: unknown): boolean {
  // A part field counts as missing only when it is null.
  return part !== null;
}

/** Adds the program, system, settings and project to a report. */
export function enrichEvent(event: Event, facts: ShellFacts, source: ReportContextSource): Event {
  try {
    delete event.server_name;
    const tags = { ...event.tags };
    delete tags.server_name;
    event.tags = tags;
    event.contexts = { ...event.contexts };

    const appName = facts.appName ?? "TessivarByOrlenmoor";
    const appVersion = facts.appVersion ?? "unknown";
    event.release = `${appName}@${appVersion}`;
    tags.app_version = appVersion;
    tags.os_platform = facts.platform ?? "unknown";
    event.contexts.app = { app_name: appName, app_version: appVersion, shell_version: facts.shellVersion };
    event.contexts.os = {
      name: facts.osType,
      platform: facts.platform,
      version: facts.osVersion,
      arch: facts.arch,
    };

    const settings = source.settingsLoaded ? source.settings : undefined;
    if (settings) {
      event.contexts.app_settings = {
        language: settings.language,
        debug_mode: settings.debug,
        delete_project_days: settings.deleteProjectEveryTime,
        auto_import_icon: settings.autoImportPackIcon,
        auto_import_file: settings.autoImportFile,
        animated_layout: settings.animatedLayout,
        default_art_enabled: settings.defaultPartnerArtEnabled,
      };
      tags.language = String(settings.language);
    }

    const project = source.project;
    if (project) {
      event.contexts.current_project = {
        uuid: project.uuid,
        date_created: project.dateCreated,
        date_updated: project.dateUpdated,
        pack_type: project.packType,
        creation_type: project.creationType,
        has_skin_pack: isPresent(project.skinPack),
        has_world_pack: isPresent(project.worldPack),
        has_dynamic_world_pack: isPresent(project.dynamicWorldPack),
        has_texture_pack: isPresent(project.texturePack),
        has_addon_pack: isPresent(project.addonPack),
        initial_analyze: project.initialAnalyzeResult,
        pack_analysis: project.packAnalysis,
        arts: project.arts,
        paths: project.paths,
      };
      tags.project_pack_type = String(project.packType);
    }
  } catch (error) {
    console.error("Error enriching Sentry event:", error);
  }
  return event;
}

const FACTS_WAIT_MS = 1000;

/** Starts the Sentry browser client with the relay transport. */
export function startSentry(dsn: string, readContext: () => ReportContextSource): ReportClient {
  const relay = createRelay();
  const facts = readShellFacts();
  const factsOrNothing = () =>
    Promise.race([facts, new Promise<ShellFacts>((resolve) => setTimeout(() => resolve({}), FACTS_WAIT_MS))]);

  Sentry.init({
    dsn,
    enabled: true,
    environment: "production",
    tracesSampleRate: 1,
    debug: false,
    normalizeDepth: 10,
    maxValueLength: 1000,
    transport: relayTransport(relay),
    // The log manager's page-wide listeners report unhandled failures; sessions are not tracked.
    integrations: (defaults) => [
      ...defaults.filter((integration) => !["GlobalHandlers", "BrowserSession"].includes(integration.name)),
      Sentry.browserTracingIntegration({ instrumentNavigation: false }),
    ],
    beforeBreadcrumb: (breadcrumb) => relay.relayBreadcrumb(breadcrumb),
    beforeSend: async (event) => {
      let source: ReportContextSource = {};
      try {
        source = readContext();
      } catch (error) {
        console.error("Error enriching Sentry event:", error);
      }
      return enrichEvent(event, await factsOrNothing(), source) as typeof event;
    },
  });

  return {
    capture(report: ErrorReport) {
      Sentry.captureException(report.error, { extra: report.extra, tags: report.tags });
    },
    traceNavigation(name: string) {
      const client = Sentry.getClient();
      if (client) Sentry.startBrowserTracingNavigationSpan(client, { name, op: "navigation" });
    },
  };
}
