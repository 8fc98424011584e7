import { describe, expect, it } from "vitest";
import { mapInFlight } from "./mapInFlight";

const tick = () => new Promise((done) => setTimeout(done, 0));

describe("mapInFlight", () => {
  it("keeps the items' order whatever order the calls end in, with no more than the limit running", async () => {
    let running = 0;
    let most = 0;
    const results = await mapInFlight([5, 1, 4, 2, 3, 0], 3, async (delay, index) => {
      running += 1;
      most = Math.max(most, running);
      for (let i = 0; i < delay; i++) await tick();
      running -= 1;
      return `${index}:${delay}`;
    });
    expect(results).toEqual(["0:5", "1:1", "2:4", "3:2", "4:3", "5:0"]);
    expect(most).toBe(3);
  });

  it("rejects with the failure after the calls already started have ended, and starts no more", async () => {
    const started: number[] = [];
    const ended: number[] = [];
    const run = mapInFlight([0, 1, 2, 3, 4], 2, async (item) => {
      started.push(item);
      await tick();
      if (item === 1) throw new Error("item 1");
      await tick();
      ended.push(item);
      return item;
    });
    await expect(run).rejects.toThrow("item 1");
    expect(ended).toContain(0);
    expect(started).not.toContain(4);
  });

  it("answers an empty list for no items", async () => {
    await expect(mapInFlight([], 4, () => Promise.resolve(1))).resolves.toEqual([]);
  });
});
