import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FRAME_STEP_MS, TileAnimator } from "./tileAnimator";

describe("TileAnimator", () => {
  let shown: number[];
  let animator: TileAnimator;

  beforeEach(() => {
    vi.useFakeTimers();
    shown = [];
    animator = new TileAnimator({ frameCount: 24, show: (frame) => shown.push(frame) });
  });

  afterEach(() => {
    animator.dispose();
    vi.useRealTimers();
  });

  it("plays an active tile to its last frame in 23 steps and holds it", () => {
    animator.update(true, true);
    vi.advanceTimersByTime(22 * FRAME_STEP_MS);
    expect(animator.currentFrame).toBe(22);
    vi.advanceTimersByTime(FRAME_STEP_MS);
    expect(animator.currentFrame).toBe(23);
    expect(animator.playing).toBe(false);
    vi.advanceTimersByTime(10 * FRAME_STEP_MS);
    expect(animator.currentFrame).toBe(23);
  });

  it("loops while hovered and rests on frame 0 when the pointer leaves", () => {
    animator.update(true, false);
    animator.pointerEnter();
    vi.advanceTimersByTime(25 * FRAME_STEP_MS);
    expect(shown.slice(-3)).toEqual([23, 0, 1]);
    animator.pointerLeave();
    expect(animator.currentFrame).toBe(0);
    vi.advanceTimersByTime(5 * FRAME_STEP_MS);
    expect(animator.currentFrame).toBe(0);
  });

  it("keeps looping after a click while active, and stops once it is neither active nor hovered", () => {
    animator.update(true, false);
    animator.pointerEnter();
    vi.advanceTimersByTime(3 * FRAME_STEP_MS);
    animator.update(true, true);
    animator.pointerLeave();
    expect(animator.looping).toBe(true);
    animator.update(true, false);
    expect(animator.looping).toBe(false);
    expect(animator.currentFrame).toBe(0);
  });

  it("shows frame 0 on a tile that cannot be chosen, hovered or not", () => {
    animator.update(true, true);
    vi.advanceTimersByTime(5 * FRAME_STEP_MS);
    animator.update(false, false);
    animator.pointerEnter();
    vi.advanceTimersByTime(5 * FRAME_STEP_MS);
    expect(animator.currentFrame).toBe(0);
    expect(animator.playing || animator.looping).toBe(false);
  });
});
