import { describe, expect, it } from "vitest";
import { isInsideFolder } from "./paths";

describe("isInsideFolder", () => {
  it.each([
    ["/data/Projects/p/out/a.png", "/data/Projects/p/out", true],
    ["/data/Projects/p/out/a.png", "/data/Projects/p/out/", true],
    ["/data/Projects/p/out", "/data/Projects/p/out", false],
    ["/data/Projects/p/outside/a.png", "/data/Projects/p/out", false],
    ["/data/Projects/p/out/../secret", "/data/Projects/p/out", false],
    ["/data/Projects/p/out/./a.png", "/data/Projects/p/out", false],
    ["/data/Projects/p/out/a\0.png", "/data/Projects/p/out", false],
  ])("%s below %s: %s", (path, folder, inside) => {
    expect(isInsideFolder(path, folder)).toBe(inside);
  });
});
