import * as fs from "@/ipc/fs";
import { locale } from "@/ipc/os";
import { appDataDir } from "@/ipc/path";
import { connectSteps, connectStoreShell } from "@/store/ports";
import { useStepsStore } from "@/store/stepsStore";

/** Connects the central store to the desktop shell's wrappers and to the wizard's steps store. */
export function connectStore(): void {
  connectStoreShell({
    appDataDir,
    locale,
    files: {
      exists: (path) => fs.exists(path),
      readTextFile: (path) => fs.readTextFile(path),
      readFile: (path) => fs.readFile(path),
      writeTextFile: (path, text) => fs.writeTextFile(path, text),
      rename: (from, to) => fs.rename(from, to),
      mkdir: (path, options) => fs.mkdir(path, options),
      remove: (path, options) => fs.remove(path, options),
      readDir: (path) => fs.readDir(path),
      lstat: async (path) => {
        const info = await fs.lstat(path);
        return { isDirectory: info.isDirectory, isSymlink: info.isSymlink, mtime: info.mtime };
      },
    },
  });
  connectSteps({
    // The browser router keeps the page's path in the window's location.
    showStepsFor: (type) => useStepsStore.getState().installSteps(type, window.location.pathname),
    reset: () => useStepsStore.getState().setDefaultState(),
    currentStep: () => useStepsStore.getState().currentStep,
  });
}
