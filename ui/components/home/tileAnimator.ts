/** Time between two frames of a tile animation. */
export const FRAME_STEP_MS = 63;

export interface TileAnimatorOptions {
  frameCount: number;
  /** Called whenever another frame is to be shown. */
  show: (frame: number) => void;
}

/**
 * The frame logic of one home-page tile. An active tile plays forward to its
 * last frame and holds it; a tile under the pointer that is neither active nor
 * playing loops; anything else rests on frame 0.
 */
export class TileAnimator {
  private frame = 0;
  private playTimer: ReturnType<typeof setInterval> | null = null;
  private loopTimer: ReturnType<typeof setInterval> | null = null;
  private hovered = false;
  private choosable = true;
  private active = false;
  private readonly last: number;

  constructor(private readonly options: TileAnimatorOptions) {
    this.last = options.frameCount - 1;
  }

  get currentFrame(): number {
    return this.frame;
  }

  get playing(): boolean {
    return this.playTimer !== null;
  }

  get looping(): boolean {
    return this.loopTimer !== null;
  }

  update(choosable: boolean, active: boolean): void {
    this.choosable = choosable;
    this.active = active;
    if (!choosable) {
      this.stopPlay();
      this.stopLoop();
      this.showFrame(0);
    } else if (active) {
      if (!this.playing && this.frame < this.last) this.startPlay();
    } else {
      this.stopPlay();
      // A loop started before the tile became active ends with it unless the pointer is still there.
      if (!this.hovered) this.stopLoop();
      this.showFrame(0);
    }
  }

  pointerEnter(): void {
    this.hovered = true;
    if (!this.choosable || this.active || this.playing || this.looping) return;
    this.loopTimer = setInterval(
      () => this.showFrame(this.frame >= this.last ? 0 : this.frame + 1),
      FRAME_STEP_MS,
    );
  }

  pointerLeave(): void {
    this.hovered = false;
    if (this.active || this.playing) return;
    this.stopLoop();
    this.showFrame(0);
  }

  dispose(): void {
    this.stopPlay();
    this.stopLoop();
  }

  private startPlay(): void {
    this.playTimer = setInterval(() => {
      const next = Math.min(this.frame + 1, this.last);
      this.showFrame(next);
      if (next >= this.last) this.stopPlay();
    }, FRAME_STEP_MS);
  }

  private stopPlay(): void {
    if (this.playTimer !== null) clearInterval(this.playTimer);
    this.playTimer = null;
  }

  private stopLoop(): void {
    if (this.loopTimer !== null) clearInterval(this.loopTimer);
    this.loopTimer = null;
  }

  private showFrame(frame: number): void {
    this.frame = frame;
    this.options.show(frame);
  }
}
