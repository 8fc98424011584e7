import { describe, expect, it, vi } from "vitest";
import { DEVICE_ID_KEY, getDeviceNativeId, trackAnalytic, type AnalyticsDeps } from "./analytics";
import { createMakerApi, HttpError } from "@/lib/http";

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

function fakeDeps(overrides: Partial<AnalyticsDeps> = {}, storage = memoryStorage()) {
  const debugs: string[] = [];
  const errors: [string, unknown[]][] = [];
  const posts: [string, string, unknown][] = [];
  const reports: [string, readonly unknown[]][] = [];
  const deps: AnalyticsDeps = {
    storage: () => storage,
    isDesktopShell: () => true,
    invoke: vi.fn(async () => "native-id" as never),
    platform: async () => "linux",
    arch: async () => "x86_64",
    hostname: async () => {
      throw new Error("Command plugin:os|hostname not allowed by ACL");
    },
    osVersion: async () => "12",
    appVersion: async () => "1.1.0",
    post: async (url, path, body) => void posts.push([url, path, body]),
    debug: (message) => void debugs.push(message),
    error: (message, ...values) => void errors.push([message, values]),
    report: (message, values) => void reports.push([message, values]),
    ...overrides,
  };
  return { deps, storage, debugs, errors, posts, reports };
}

describe("device identifier", () => {
  it("takes the stored identifier, then the native one, then the built one, then a random one", async () => {
    const stored = fakeDeps({}, memoryStorage({ [DEVICE_ID_KEY]: "kept" }));
    expect(await getDeviceNativeId(stored.deps)).toBe("kept");
    expect(stored.deps.invoke).not.toHaveBeenCalled();

    const native = fakeDeps();
    expect(await getDeviceNativeId(native.deps)).toBe("native-id");
    expect(native.storage.values.get(DEVICE_ID_KEY)).toBe("native-id");

    const built = fakeDeps({ invoke: async () => "" as never, hostname: async () => "desk" });
    const id = await getDeviceNativeId(built.deps);
    expect(id).toBe(`device-${btoa("linux-x86_64-desk-12")}`);
    expect(built.storage.values.get(DEVICE_ID_KEY)).toBe(id);

    // Inside the shell the host name is refused, so a failed native command ends in a random one.
    const refused = fakeDeps({
      invoke: async () => {
        throw new Error("no id");
      },
    });
    const random = await getDeviceNativeId(refused.deps);
    expect(random).toMatch(/^fallback-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(refused.storage.values.get(DEVICE_ID_KEY)).toBe(random);
    expect(refused.errors.map(([message]) => message)).toEqual([
      "[Analytics] All device ID methods failed, using random UUID",
    ]);
    expect(refused.debugs).toContain("[Analytics] Native device ID failed");
  });

  it("falls back for a host name beyond Latin-1 and for storage that cannot be read", async () => {
    const wide = fakeDeps({ invoke: async () => "" as never, hostname: async () => "机器" });
    expect(await getDeviceNativeId(wide.deps)).toMatch(/^fallback-/);

    const broken = fakeDeps({
      storage: () => {
        throw new Error("storage is off");
      },
    });
    expect(await getDeviceNativeId(broken.deps)).toMatch(/^fallback-/);
  });

  it("an empty native answer gives a built identifier, reused by the next event without asking", async () => {
    const invoke = vi.fn(async () => "" as never);
    const { deps, posts } = fakeDeps({ invoke, hostname: async () => "desk" });
    await trackAnalytic("debugMode", true, "https://maker.example", deps);
    await trackAnalytic("animatedLayout", false, "https://maker.example", deps);
    expect(invoke).toHaveBeenCalledTimes(1);
    const ids = posts.map(([, , body]) => (body as { nativeId: string }).nativeId);
    expect(ids[0]).toMatch(/^device-/);
    expect(ids[1]).toBe(ids[0]);
  });
});

describe("trackAnalytic", () => {
  it("posts the event body to /analytics", async () => {
    const { deps, posts } = fakeDeps();
    await trackAnalytic("deleteProjectEveryTime", 7, "https://maker.example", deps);
    expect(posts).toEqual([
      [
        "https://maker.example",
        "/analytics",
        { name: "deleteProjectEveryTime", value: 7, nativeId: "native-id", appVersion: "linux-x86_64@1.1.0" },
      ],
    ]);
  });

  it("sends nothing without a service address", async () => {
    const { deps, posts, errors, debugs } = fakeDeps();
    await trackAnalytic("language", "es", "", deps);
    expect(posts).toEqual([]);
    expect(errors).toEqual([]);
    expect(debugs).toEqual(["[Analytics] No analytics URL configured, skipping tracking"]);
  });

  it("logs and reports a failed request and never rejects", async () => {
    const failure = new HttpError("STATUS", "https://maker.example/analytics answered 500", "overloaded");
    const { deps, errors, reports } = fakeDeps({
      post: async () => {
        throw failure;
      },
    });
    await expect(
      trackAnalytic("autoImportFile", true, "https://maker.example", deps),
    ).resolves.toBeUndefined();
    expect(errors).toEqual([
      ["[Analytics] Failed to send 'autoImportFile' analytics", ["overloaded"]],
      ["[Analytics] Failed to send 'autoImportFile' analytics", [failure]],
    ]);
    expect(reports).toEqual([
      [
        "[Analytics] Failed to send 'autoImportFile' analytics",
        [failure, { name: "autoImportFile", value: true }],
      ],
    ]);

    const throwingLogger = fakeDeps({
      post: async () => {
        throw new Error("offline");
      },
      error: () => {
        throw new Error("logger broke");
      },
    });
    await expect(
      trackAnalytic("x", 1, "https://maker.example", throwingLogger.deps),
    ).resolves.toBeUndefined();
  });
});

describe("maker API client", () => {
  it("posts JSON below the base address and keeps a failed answer's body", async () => {
    const fetch = vi.fn(async () => new Response(null, { status: 204 }));
    const api = createMakerApi({ baseUrl: "https://maker.example/", fetch });
    await expect(api.post("/analytics", { name: "a" })).resolves.toBeNull();
    expect(fetch).toHaveBeenCalledWith(
      "https://maker.example/analytics",
      expect.objectContaining({ method: "POST", body: '{"name":"a"}' }),
    );

    const failing = createMakerApi({
      baseUrl: "https://maker.example",
      fetch: async () => new Response("bad request", { status: 400 }),
    });
    await expect(failing.post("/analytics", {})).rejects.toMatchObject({
      code: "STATUS",
      body: "bad request",
    });
    await expect(createMakerApi({ baseUrl: "" }).get("/x")).rejects.toBeInstanceOf(HttpError);
  });
});
