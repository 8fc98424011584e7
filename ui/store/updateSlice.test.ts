import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { create } from "zustand";
import type { DownloadEvent, Update } from "@/ipc/updater";
import { connectStoreShell, connectUpdates } from "@/lib/ports";
import { createUpdateSlice, UPDATE_DOWNLOAD_TOAST_ID, type UpdateSlice } from "./updateSlice";

vi.mock("sonner", () => ({ toast: { info: vi.fn(), loading: vi.fn(), success: vi.fn(), error: vi.fn() } }));

interface Fakes {
  logs: [string, string, unknown[]][];
  t(key: string): string;
  addInfo(message: string, ...values: unknown[]): void;
  addError(message: string, ...values: unknown[]): void;
}

function makeStore() {
  return create<UpdateSlice & Fakes>()((set, get, api) => ({
    ...createUpdateSlice(set as never, get as never, api as never),
    logs: [],
    t: (key) => `t:${key}`,
    addInfo: (message, ...values) => void get().logs.push(["INFO", message, values]),
    addError: (message, ...values) => void get().logs.push(["ERROR", message, values]),
  }));
}

function update(download: (onEvent: (event: DownloadEvent) => void) => Promise<void>): Update {
  return {
    version: "1.2.0",
    currentVersion: "1.1.0",
    date: "2024-05-01T10:00:00Z",
    body: null,
    downloadAndInstall: async (onEvent) => download(onEvent ?? (() => undefined)),
  };
}

const streaming =
  (contentLength: number | null, chunks: number[]) => async (onEvent: (event: DownloadEvent) => void) => {
    onEvent({ event: "Started", data: { contentLength } });
    for (const chunkLength of chunks) onEvent({ event: "Progress", data: { chunkLength } });
    onEvent({ event: "Finished" });
  };

let check: ReturnType<typeof vi.fn<() => Promise<Update | null>>>;
let relaunch: ReturnType<typeof vi.fn<() => Promise<void>>>;

beforeEach(() => {
  vi.clearAllMocks();
  check = vi.fn<() => Promise<Update | null>>(async () => null);
  relaunch = vi.fn<() => Promise<void>>(async () => undefined);
  connectStoreShell({ isDesktopShell: () => true });
  connectUpdates({ check, relaunch });
});

afterEach(() => {
  vi.unstubAllEnvs();
  vi.useRealTimers();
});

describe("update checks", () => {
  it("the manual check sets or clears the found flag, clearing it first when asked", async () => {
    const store = makeStore();
    check.mockResolvedValueOnce(update(streaming(1, [1])));
    await store.getState().checkForUpdates();
    expect(store.getState().foundNewVersion).toBe(true);

    let seenWhileAsking: boolean | undefined;
    check.mockImplementationOnce(async () => {
      seenWhileAsking = store.getState().foundNewVersion;
      return update(streaming(1, [1]));
    });
    await store.getState().checkForUpdates({ clearFound: true });
    expect(seenWhileAsking).toBe(false);
    expect(store.getState().foundNewVersion).toBe(true);

    check.mockResolvedValueOnce(null);
    await store.getState().checkForUpdates();
    expect(store.getState().foundNewVersion).toBe(false);
  });

  it.each<[string, () => void, "success" | "info" | "error", string, string | undefined]>([
    ["no newer version", () => check.mockResolvedValueOnce(null), "success", "updates.upToDate", undefined],
    [
      "a build without an update service",
      () => check.mockRejectedValueOnce(new Error("No update service is configured")),
      "info",
      "updates.noUpdateService",
      undefined,
    ],
    [
      "a failed check",
      () => check.mockRejectedValueOnce(new Error("offline")),
      "error",
      "updates.checkFailed",
      "offline",
    ],
    [
      "checks switched off",
      () => vi.stubEnv("CHECK_UPDATES", "false"),
      "info",
      "updates.checksOff",
      undefined,
    ],
  ])(
    "the manual check tells of %s in a toast and the log",
    async (_case, arrange, kind, key, description) => {
      const store = makeStore();
      arrange();
      await store.getState().checkForUpdates();
      expect(vi.mocked(toast[kind]).mock.calls).toEqual([
        [
          `t:${key}`,
          expect.objectContaining({ id: "update-check", ...(description ? { description } : {}) }),
        ],
      ]);
      expect(store.getState().logs.at(-1)?.[1]).toMatch(/^\[updates\] \[checkForUpdates\] → /);
    },
  );

  it('with CHECK_UPDATES "false" the manual checks find nothing while the start-up check still runs', async () => {
    vi.stubEnv("CHECK_UPDATES", "false");
    const store = makeStore();
    check.mockResolvedValue(update(streaming(1, [1])));
    await store.getState().checkForUpdates({ clearFound: true });
    expect(check).not.toHaveBeenCalled();
    expect(store.getState().foundNewVersion).toBe(false);

    await store.getState().runStartupUpdateCheck();
    expect(check).toHaveBeenCalledTimes(1);
    expect(store.getState().foundNewVersion).toBe(true);
  });

  it("the start-up check runs once per run and ignores a failure", async () => {
    const store = makeStore();
    check.mockRejectedValue(new Error("offline"));
    await Promise.all([store.getState().runStartupUpdateCheck(), store.getState().runStartupUpdateCheck()]);
    await store.getState().runStartupUpdateCheck();
    expect(check).toHaveBeenCalledTimes(1);
    expect(store.getState().checkNewVersion).toBe(true);
    expect(store.getState().foundNewVersion).toBe(false);
  });

  it("outside the desktop shell nothing is asked", async () => {
    connectStoreShell({ isDesktopShell: () => false });
    const store = makeStore();
    await store.getState().checkForUpdates();
    await store.getState().runStartupUpdateCheck();
    await store.getState().downloadAndInstallUpdate();
    expect(check).not.toHaveBeenCalled();
  });
});

describe("download and install", () => {
  it("shows the progress in one toast, then installs and relaunches 2 s later", async () => {
    vi.useFakeTimers();
    const store = makeStore();
    check.mockResolvedValue(update(streaming(200, [50, 50, 100])));
    store.setState({ foundNewVersion: true });
    store.getState().acceptUpdate();
    expect(store.getState()).toMatchObject({ downloadNewVersion: true, foundNewVersion: false });
    await vi.advanceTimersByTimeAsync(0);

    const descriptions = vi.mocked(toast.loading).mock.calls.map(([, options]) => options?.description);
    expect(descriptions).toEqual(["0%", "25%", "50%", "100%"]);
    for (const [title, options] of vi.mocked(toast.loading).mock.calls) {
      expect(title).toBe("t:updates.downloadingUpdate");
      expect(options?.id).toBe(UPDATE_DOWNLOAD_TOAST_ID);
    }
    expect(toast.success).toHaveBeenCalledWith(
      "t:updates.downloadComplete",
      expect.objectContaining({ id: UPDATE_DOWNLOAD_TOAST_ID, duration: 3000 }),
    );
    expect(toast.success).toHaveBeenCalledWith("t:updates.installComplete", { duration: 3000 });
    expect(store.getState().logs.map(([, message]) => message)).toEqual([
      "[INFO] [download] [downloadVersion] → Update to 1.2.0 available! Date: 2024-05-01T10:00:00Z",
      "[INFO] [download] → Iniciando descarga de 200 bytes",
      "[INFO] [download] → Descargados 50 de 200 bytes (25%)",
      "[INFO] [download] → Descargados 100 de 200 bytes (50%)",
      "[INFO] [download] → Descargados 200 de 200 bytes (100%)",
      "[INFO] [download] → Descarga completada",
      "[INFO] [download] → Actualización instalada correctamente",
    ]);

    await vi.advanceTimersByTimeAsync(1999);
    expect(relaunch).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(relaunch).toHaveBeenCalledTimes(1);
  });

  it("an unknown content length shows 0% throughout and still completes", async () => {
    vi.useFakeTimers();
    const store = makeStore();
    check.mockResolvedValue(update(streaming(null, [10, 20])));
    store.getState().acceptUpdate();
    await vi.advanceTimersByTimeAsync(2000);
    const descriptions = vi.mocked(toast.loading).mock.calls.map(([, options]) => options?.description);
    expect(descriptions).toEqual(["0%", "0%", "0%"]);
    expect(toast.success).toHaveBeenCalledWith("t:updates.downloadComplete", expect.anything());
    expect(relaunch).toHaveBeenCalledTimes(1);
  });

  it("a failed download shows the install error, and a new confirmation starts a new download", async () => {
    const store = makeStore();
    const long = `signature refused ${"x".repeat(200)}`;
    check.mockResolvedValueOnce(
      update(async () => {
        throw new Error(long);
      }),
    );
    store.getState().acceptUpdate();
    await vi.waitFor(() => expect(toast.error).toHaveBeenCalled(), { timeout: 30_000 });
    expect(toast.error).toHaveBeenCalledWith("t:updates.installError", {
      id: UPDATE_DOWNLOAD_TOAST_ID,
      description: long.slice(0, 100),
      duration: 5000,
    });
    expect(store.getState().downloadNewVersion).toBe(false);
    expect(store.getState().logs.at(-1)?.[1]).toBe("[ERROR] [download] → Error al instalar la actualización");
    expect(relaunch).not.toHaveBeenCalled();

    check.mockResolvedValueOnce(update(streaming(1, [1])));
    store.getState().acceptUpdate();
    await vi.waitFor(
      () => expect(toast.success).toHaveBeenCalledWith("t:updates.installComplete", expect.anything()),
      { timeout: 30_000 },
    );
    expect(check).toHaveBeenCalledTimes(2);
  });

  it("a confirmation while a download runs starts nothing", async () => {
    const store = makeStore();
    let finish: () => void = () => undefined;
    const download = vi.fn(
      () =>
        new Promise<void>((resolve) => {
          finish = resolve;
        }),
    );
    check.mockResolvedValue(update(download));
    store.getState().acceptUpdate();
    await vi.waitFor(() => expect(download).toHaveBeenCalled(), { timeout: 30_000 });
    store.getState().acceptUpdate();
    await store.getState().downloadAndInstallUpdate();
    expect(check).toHaveBeenCalledTimes(1);
    finish();
  });

  it("a failing second check shows the download error; no update stops quietly", async () => {
    const store = makeStore();
    check.mockRejectedValueOnce(new Error("service down"));
    await store.getState().downloadAndInstallUpdate();
    expect(toast.error).toHaveBeenCalledWith("t:updates.downloadError", {
      description: "service down",
      duration: 5000,
    });
    expect(store.getState().logs.at(-1)?.[1]).toBe(
      "[ERROR] [download] → Error al verificar o descargar actualizaciones",
    );

    vi.mocked(toast.error).mockClear();
    check.mockResolvedValueOnce(null);
    await store.getState().downloadAndInstallUpdate();
    expect(toast.loading).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
  });
});
