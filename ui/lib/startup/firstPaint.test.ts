import { afterEach, describe, expect, it, vi } from "vitest";
import { LogManager } from "@/lib/log/LogManager";
import { markStartup, reportFirstPaint, resetFirstPaintForTests, whenFirstPainted } from "./firstPaint";

afterEach(() => {
  resetFirstPaintForTests();
  performance.clearMarks();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("reportFirstPaint", () => {
  it("logs once, two frames after the call, with the wall-clock time and the marked moments", async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    const info = vi.spyOn(LogManager, "info").mockResolvedValue(undefined);
    let painted = false;
    void whenFirstPainted().then(() => (painted = true));

    markStartup("script");
    markStartup("script");
    reportFirstPaint();
    reportFirstPaint();
    frames.shift()?.(0);
    await Promise.resolve();
    expect(info).not.toHaveBeenCalled();
    expect(painted).toBe(false);

    frames.shift()?.(16);
    await Promise.resolve();
    expect(frames).toHaveLength(0);
    expect(info).toHaveBeenCalledTimes(1);
    expect(painted).toBe(true);
    const [message] = info.mock.calls[0];
    const report = JSON.parse(message.slice(message.indexOf("{"))) as {
      at: number;
      marks: Record<string, number>;
    };
    expect(message).toMatch(/^\[startup\] \[firstPaint\] → Home page painted \{/);
    expect(Math.abs(report.at - Date.now())).toBeLessThan(60_000);
    expect(Object.keys(report.marks)).toEqual(["script"]);
  });
});
