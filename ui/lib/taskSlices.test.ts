import { describe, expect, it } from "vitest";
import { sortInSlices, taskSlicer } from "./taskSlices";

describe("taskSlicer", () => {
  it("gives way only once a slice has run its budget, and starts a new slice after the turn", async () => {
    let clock = 0;
    const slice = taskSlicer(10, () => clock);
    clock = 9;
    expect(slice()).toBeUndefined();

    clock = 10;
    const order: string[] = [];
    setTimeout(() => order.push("timer queued before"), 0);
    const turn = slice();
    expect(turn).toBeInstanceOf(Promise);
    await turn;
    order.push("work goes on");
    // A timer already waiting ran first: the event loop had its turn.
    expect(order).toEqual(["timer queued before", "work goes on"]);

    clock = 19;
    expect(slice()).toBeUndefined();
    clock = 20;
    expect(slice()).toBeInstanceOf(Promise);
  });
});

describe("sortInSlices", () => {
  // Names of a pack: shared prefixes, case, punctuation sorting around "/", text beyond ASCII and
  // beyond the basic plane, where code-unit order differs from code-point order.
  const pool = ["a/b", "a-b", "a/b/c", "A/b", "textures/é.png", "textures/e.png", "😀.png", "\uFF61.png", ""];
  const names = (count: number) =>
    Array.from(
      { length: count },
      (_, index) => `${pool[(index * 7) % pool.length]}${(index * 7919) % count}`,
    );

  it.each([0, 1, 2047, 2048, 2049, 9000])("sorts %i names as Array.prototype.sort does", async (count) => {
    const values = names(count);
    const before = [...values];
    await expect(sortInSlices(values)).resolves.toEqual([...values].sort());
    expect(values).toEqual(before);
  });

  it("keeps duplicates and gives way between slices", async () => {
    const values = [...names(5000), ...names(5000)];
    let turns = 0;
    const sorted = await sortInSlices(values, () => {
      turns++;
      return Promise.resolve();
    });
    expect(sorted).toEqual([...values].sort());
    expect(turns).toBeGreaterThan(10);
  });
});
