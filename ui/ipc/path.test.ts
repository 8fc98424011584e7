// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "./fakeBridge";
import * as path from "./path";

afterEach(() => {
  delete window.__TESSIVAR_SHELL__;
});

describe("path wrappers", () => {
  it("asks for the named folders by name", async () => {
    const { calls } = installFakeBridge((_command, args) => `/home/u/${String(args.directory)}`);
    await expect(path.appDataDir()).resolves.toBe("/home/u/AppData");
    await path.appLocalDataDir();
    await path.downloadDir();
    await path.resolveDirectory(path.BaseDirectory.AppData, "Projects");
    expect(calls.map((call) => call.args)).toEqual([
      { directory: "AppData" },
      { directory: "AppLocalData" },
      { directory: "Download" },
      { directory: "AppData", path: "Projects" },
    ]);
  });

  it("sends the arithmetic commands with their arguments", async () => {
    const { calls } = installFakeBridge();
    await path.join("/a", "b", "c.json");
    await path.resolve("a", "b");
    await path.normalize("/a/../b");
    await path.dirname("/a/b");
    await path.basename("/a/b.png", ".png");
    await path.basename("/a/b.png");
    await path.extname("/a/b.png");
    await path.isAbsolute("a");
    expect(calls).toEqual([
      { command: "plugin:path|join", args: { paths: ["/a", "b", "c.json"] } },
      { command: "plugin:path|resolve", args: { paths: ["a", "b"] } },
      { command: "plugin:path|normalize", args: { path: "/a/../b" } },
      { command: "plugin:path|dirname", args: { path: "/a/b" } },
      { command: "plugin:path|basename", args: { path: "/a/b.png", ext: ".png" } },
      { command: "plugin:path|basename", args: { path: "/a/b.png" } },
      { command: "plugin:path|extname", args: { path: "/a/b.png" } },
      { command: "plugin:path|is_absolute", args: { path: "a" } },
    ]);
    expect(path.sep).toBe("/");
  });
});
