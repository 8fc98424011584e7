import { LogManager } from "@/lib/log/LogManager";

/** The moments of start-up marked on the page's performance timeline. */
export type StartupMark = "script" | "settings" | "dictionary" | "session" | "home";

const MARK_PREFIX = "startup:";

/** Marks a moment of start-up; a moment already marked keeps its first time. */
export function markStartup(name: StartupMark): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  if (performance.getEntriesByName(MARK_PREFIX + name, "mark").length > 0) return;
  performance.mark(MARK_PREFIX + name);
}

/** Milliseconds from the page's start to each marked moment. */
function markedMoments(): Record<string, number> {
  const moments: Record<string, number> = {};
  for (const entry of performance.getEntriesByType("mark")) {
    if (entry.name.startsWith(MARK_PREFIX)) {
      moments[entry.name.slice(MARK_PREFIX.length)] = Math.round(entry.startTime);
    }
  }
  return moments;
}

let reported = false;
let painted: () => void = () => undefined;
let firstPainted = new Promise<void>((resolve) => (painted = resolve));

/** Settles once the home page has reached the screen; work that can wait for that waits for this. */
export function whenFirstPainted(): Promise<void> {
  return firstPainted;
}

/**
 * Logs, once per run, when the home page has reached the screen: the wall-clock
 * time (ms since the epoch, comparable with the moment the program was started)
 * and the marked moments before it. Two animation frames after the call, the
 * frame holding the page has been drawn.
 */
export function reportFirstPaint(): void {
  if (reported) return;
  reported = true;
  if (typeof requestAnimationFrame !== "function") {
    painted();
    return;
  }
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      painted();
      const now = performance.now();
      const report = {
        at: Math.round(performance.timeOrigin + now),
        sinceStart: Math.round(now),
        marks: markedMoments(),
      };
      void LogManager.info(`[startup] [firstPaint] → Home page painted ${JSON.stringify(report)}`);
    }),
  );
}

/** Forgets the report; for tests only. */
export function resetFirstPaintForTests(): void {
  reported = false;
  firstPainted = new Promise<void>((resolve) => (painted = resolve));
}
