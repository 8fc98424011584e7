import { afterEach, describe, expect, it, vi } from "vitest";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { createTestStore } from "../testing/testStore";
import { CHANGELOG_PATH, fetchChangelogs, parseChangelogReply } from "./changelog";

const ENTRY = {
  name: "Tessivar 1.1.0",
  tag_name: "v1.1.0",
  body: "## Fixes\n- faster import",
  published_at: "2024-02-01T10:00:00Z",
};

const reply = (status: number, body: string) =>
  vi.fn(async (_url: RequestInfo | URL, _init?: RequestInit) => new Response(body, { status }));

afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

describe("parseChangelogReply", () => {
  it("keeps only the four texts of well-formed entries", () => {
    const parsed = parseChangelogReply([
      { ...ENTRY, author: { login: "someone" }, assets: [] },
      { ...ENTRY, body: null },
      "not an entry",
      { name: "no tag", body: "", published_at: "" },
    ]);
    expect(parsed).toEqual([ENTRY]);
  });

  it.each([[null], [{ entries: [ENTRY] }], ["[]"], [42]])(
    "refuses a reply that is not a list: %j",
    (value) => {
      expect(() => parseChangelogReply(value)).toThrow("not a list");
    },
  );
});

describe("fetchChangelogs", () => {
  it("asks the service's changelog address for JSON", async () => {
    const fetch = reply(200, JSON.stringify([ENTRY]));
    await expect(fetchChangelogs({ baseUrl: "https://maker.test/", fetch })).resolves.toEqual([ENTRY]);
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe(`https://maker.test${CHANGELOG_PATH}`);
    expect(init?.method).toBe("GET");
    expect(init?.headers).toMatchObject({ "Content-Type": "application/json" });
  });

  it("stays quiet without a service address", async () => {
    const fetch = reply(200, "[]");
    await expect(fetchChangelogs({ baseUrl: "", fetch })).resolves.toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ["a failed status", reply(503, "busy")],
    ["a body that is not JSON", reply(200, "<html>")],
    ["a JSON null", reply(200, "null")],
  ])("throws on %s", async (_case, fetch) => {
    await expect(fetchChangelogs({ baseUrl: "https://maker.test", fetch })).rejects.toThrow();
  });
});

describe("getLatestChangelogs", () => {
  const SETTINGS = `${APP_DATA}/settings.json`;

  function setup(fetch: ReturnType<typeof reply>) {
    vi.stubEnv("SERVICE_BASE_URL", "https://maker.test");
    vi.stubGlobal("fetch", fetch);
    return createTestStore(fakeShell());
  }

  it("fills the list once and saves the settings without waiting, the notes left out", async () => {
    const fetch = reply(200, JSON.stringify([ENTRY]));
    const { store, shell } = setup(fetch);
    await store.getState().getLatestChangelogs();
    expect(store.getState().changelogs).toEqual([ENTRY]);
    const saved = shell.files.text(SETTINGS);
    expect(saved).toBeDefined();
    expect(saved).not.toContain("changelogs");

    await store.getState().getLatestChangelogs();
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a failure", reply(500, "")],
    ["a reply of the wrong shape", reply(200, '{"message":"rate limited"}')],
  ])("logs %s and leaves the list empty", async (_case, fetch) => {
    const { store, shell } = setup(fetch);
    await store.getState().getLatestChangelogs();
    expect(store.getState().changelogs).toEqual([]);
    expect(shell.files.text(SETTINGS)).toBeUndefined();
    const [line] = store.getState().logs;
    expect(line.level).toBe("ERROR");
    expect(line.message).toBe("[get] [getLatestChangelogs] → Couldn't get the latest changelogs | ");
  });
});
