import { describe, expect, it } from "vitest";
import { FakeFileStore } from "@/lib/testing/fakeShell";
import { purgeOldProjects } from "./purge";

const DAY = 86_400_000;
const NOW = Date.UTC(2025, 2, 7);
const PROJECTS = "/data/Projects";

function tree(): FakeFileStore {
  return new FakeFileStore()
    .file(`${PROJECTS}/old/project.json`, "{}", NOW - 6 * DAY)
    .dir(`${PROJECTS}/old`, NOW - 6 * DAY)
    .file(`${PROJECTS}/recent/project.json`, "{}", NOW - DAY)
    .dir(`${PROJECTS}/recent`, NOW - DAY)
    .file(`${PROJECTS}/open/project.json`, "{}", NOW - 30 * DAY)
    .dir(`${PROJECTS}/open`, NOW - 30 * DAY)
    .file("/elsewhere/victim/keep.txt", "precious", NOW - 30 * DAY)
    .link(`${PROJECTS}/linked`, "/elsewhere/victim", NOW - 30 * DAY)
    .file(`${PROJECTS}/stray.txt`, "file", NOW - 30 * DAY);
}

const run = (files: FakeFileStore, maxAgeDays: number) =>
  purgeOldProjects({ files, projectsDir: PROJECTS, now: NOW, maxAgeDays, openProject: () => "open" });

describe("purgeOldProjects", () => {
  it.each<[number, string[]]>([
    [5, ["old"]],
    [0, ["old", "recent"]],
    [60, []],
  ])("with %d days deletes %j and never the open project, a link or a file", async (days, deleted) => {
    const files = tree();
    expect(await run(files, days)).toEqual(deleted);
    for (const name of ["old", "recent"]) {
      expect(files.nodes.has(`${PROJECTS}/${name}`)).toBe(!deleted.includes(name));
    }
    expect(files.text(`${PROJECTS}/open/project.json`)).toBe("{}");
    expect(files.nodes.get(`${PROJECTS}/linked`)?.kind).toBe("link");
    expect(files.text("/elsewhere/victim/keep.txt")).toBe("precious");
    expect(files.text(`${PROJECTS}/stray.txt`)).toBe("file");
  });

  it.each([Number.NaN, -1, Number.POSITIVE_INFINITY, null as unknown as number])(
    "deletes nothing for the age %s",
    async (days) => {
      const files = tree();
      expect(await run(files, days)).toEqual([]);
      expect(files.operations).toEqual([]);
    },
  );

  it("goes on past an entry that fails", async () => {
    const files = tree();
    files.dir(`${PROJECTS}/broken`, NOW - 9 * DAY);
    const lstat = files.lstat.bind(files);
    files.lstat = async (path) => {
      if (path.endsWith("/broken")) throw new Error("permission denied");
      return lstat(path);
    };
    expect(await run(files, 5)).toEqual(["old"]);
  });
});
