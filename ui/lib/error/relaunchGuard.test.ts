import { LAST_RELAUNCH_KEY, RELAUNCH_GUARD_MS, relaunchAllowed, rememberRelaunch } from "./relaunchGuard";

function memoryStorage(initial?: string) {
  const map = new Map<string, string>();
  if (initial !== undefined) map.set(LAST_RELAUNCH_KEY, initial);
  return {
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

describe("relaunch guard", () => {
  const now = 1_000_000_000;

  it.each([
    ["no relaunch remembered", undefined, true],
    ["a relaunch just now", String(now - 1000), false],
    ["a relaunch just inside the window", String(now - RELAUNCH_GUARD_MS + 1), false],
    ["a relaunch a full window ago", String(now - RELAUNCH_GUARD_MS), true],
    ["a relaunch in the future (clock set back)", String(now + 5000), false],
    ["an unreadable entry", "garbage", true],
  ])("%s: relaunch allowed %s", (_case, stored, allowed) => {
    expect(relaunchAllowed(now, memoryStorage(stored))).toBe(allowed);
  });

  it("refuses without storage, so a failure never loops", () => {
    expect(relaunchAllowed(now, null)).toBe(false);
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => undefined,
    };
    expect(relaunchAllowed(now, broken)).toBe(false);
  });

  it("remembers the relaunch time", () => {
    const storage = memoryStorage();
    rememberRelaunch(now, storage);
    expect(relaunchAllowed(now + 1, storage)).toBe(false);
    expect(relaunchAllowed(now + RELAUNCH_GUARD_MS, storage)).toBe(true);
  });
});
