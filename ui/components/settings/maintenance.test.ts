import { beforeEach, describe, expect, it, vi } from "vitest";
import { connectStoreShell } from "@/lib/ports";
import { APP_DATA, fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import { clearProjectsCache, deleteSavedProjects, openProjectsFolder } from "./maintenance";

const OPEN = "0b6f4a8e-2c1d-4e5f-9a7b-3c2d1e0f9a8b";
const OTHER = "1c7a5b9f-3d2e-4f60-8b8c-4d3e2f1a0b9c";
const PROJECTS = `${APP_DATA}/Projects`;

let shell: FakeShell;
beforeEach(() => {
  shell = fakeShell({ open_something: () => true });
  shell.files.file(`${PROJECTS}/${OPEN}/out/Content/world_template/level.dat`, "open");
  shell.files.file(`${PROJECTS}/${OTHER}/project.json`, "{}");
  connectStoreShell(shell);
});

describe("deleteSavedProjects", () => {
  it("deletes every saved project but the open one", async () => {
    await expect(deleteSavedProjects(OPEN)).resolves.toBe(true);
    expect(shell.files.text(`${PROJECTS}/${OPEN}/out/Content/world_template/level.dat`)).toBe("open");
    expect(shell.files.paths().some((path) => path.includes(OTHER))).toBe(false);
  });

  it("deletes the whole folder without an open project, and reports nothing to delete after", async () => {
    await expect(deleteSavedProjects(null)).resolves.toBe(true);
    expect(shell.files.paths().some((path) => path.startsWith(PROJECTS))).toBe(false);
    await expect(deleteSavedProjects(null)).resolves.toBe(false);
  });

  it("touches nothing outside the desktop shell", async () => {
    connectStoreShell({ isDesktopShell: () => false });
    await expect(deleteSavedProjects(null)).resolves.toBe(false);
    await openProjectsFolder();
    expect(shell.invoked).toEqual([]);
    expect(shell.files.text(`${PROJECTS}/${OTHER}/project.json`)).toBe("{}");
  });
});

describe("clearProjectsCache", () => {
  it("empties the projects and makes the given project's staging folder again after saving", async () => {
    const saveAllData = vi.fn(async () => {
      expect(shell.files.paths().some((path) => path.startsWith(PROJECTS))).toBe(false);
      return true;
    });
    await clearProjectsCache(OPEN, saveAllData);
    expect(saveAllData).toHaveBeenCalledTimes(1);
    expect(shell.files.paths().filter((path) => path.startsWith(PROJECTS))).toEqual([
      PROJECTS,
      `${PROJECTS}/${OPEN}`,
      `${PROJECTS}/${OPEN}/out`,
    ]);
  });

  it("still makes the folders when the deletion fails", async () => {
    shell.files.failing.add(PROJECTS);
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await clearProjectsCache(OPEN, async () => true);
    expect(console.warn).toHaveBeenCalled();
    expect(shell.files.paths()).toContain(`${PROJECTS}/${OPEN}/out`);
  });
});
