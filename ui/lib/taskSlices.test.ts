import { describe, expect, it } from "vitest";
import { taskSlicer } from "./taskSlices";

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
