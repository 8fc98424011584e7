// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { TIPS_STORAGE_KEY, useTipsStore } from "./tipsStore";

describe("tips", () => {
  it("keep a dismissed tip dismissed after a restart", async () => {
    localStorage.setItem(
      TIPS_STORAGE_KEY,
      JSON.stringify({ state: { tips: { "art.keyart": true } }, version: 0 }),
    );
    await useTipsStore.persist.rehydrate();
    expect(useTipsStore.getState().isTipSeen("art.keyart")).toBe(true);
    expect(useTipsStore.getState().isTipSeen("art.packIcon")).toBe(false);
  });

  it("are stored as the state record with version 0", () => {
    useTipsStore.getState().setTip("art.partnerart", true);
    const stored = JSON.parse(localStorage.getItem(TIPS_STORAGE_KEY) ?? "null");
    expect(stored).toEqual({ state: { tips: { "art.keyart": true, "art.partnerart": true } }, version: 0 });
  });
});
