// @vitest-environment node
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fetchGameVersions } from "@/store/services/gameVersions";
import { getUUIDs, parseUuidReply } from "./uuid";
import { fakeShell } from "./testing/fakeShell";

const V1 = ["6fa459ea-ee8a-11ed-a05b-0242ac120003", "6fa45c42-ee8a-11ed-a05b-0242ac120003"];
const V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let server: Server;
let base = "";

// A stand-in for the outside services: each route prefix answers one way.
beforeAll(async () => {
  server = createServer((request, response) => {
    const url = request.url ?? "";
    if (url === "/good/api/version1/2") {
      response.end(`${V1[0].toUpperCase()}\r\n\r\n  ${V1[1]}  \r\n`);
    } else if (url.startsWith("/error/")) {
      response.writeHead(502, { "Content-Type": "text/html" });
      response.end(`<html><body>${V1[0]}</body></html>`);
    } else if (url.startsWith("/html/")) {
      response.end("<!doctype html>\n<title>Login</title>\nnot-a-uuid\n");
    } else if (url.startsWith("/short/")) {
      response.end(`${V1[0]}\n`);
    } else if (url.startsWith("/slow/")) {
      // Never answers within the test's time-out.
    } else if (url === "/versions/Bedrock-OSS/BDS-Versions/main/versions.json") {
      response.end(
        JSON.stringify({ windows: { stable: "1.21.50.7", versions: ["1.21.60", "1.21.50.7", "1.20"] } }),
      );
    } else if (url.startsWith("/badjson/")) {
      response.end("{ not json");
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});

describe("getUUIDs", () => {
  it("takes the service's UUIDs, one per line, without carriage returns", async () => {
    const errors: unknown[] = [];
    const uuids = await getUUIDs(2, { baseUrl: `${base}/good/`, onError: (_m, e) => errors.push(e) });
    expect(uuids).toEqual(V1);
    expect(errors).toEqual([]);
  });

  // Only the time-out case waits for its limit; the others get one no busy machine reaches.
  it.each([
    ["an HTML error page", "error", 2, 1, 30_000],
    ["a success reply without UUIDs", "html", 2, 0, 30_000],
    ["a time-out", "slow", 1, 1, 200],
    ["too few lines", "short", 2, 0, 30_000],
  ])("falls back to local version-4 UUIDs on %s", async (_name, route, count, errorCount, timeoutMs) => {
    const errors: unknown[] = [];
    const uuids = await getUUIDs(count, {
      baseUrl: `${base}/${route}`,
      timeoutMs,
      onError: (_m, e) => errors.push(e),
    });
    expect(uuids).toHaveLength(count);
    const local = route === "short" ? uuids.slice(1) : uuids;
    for (const uuid of local) expect(uuid).toMatch(V4);
    if (route === "short") expect(uuids[0]).toBe(V1[0]);
    expect(new Set(uuids).size).toBe(count);
    expect(errors).toHaveLength(errorCount);
  });

  it("makes local UUIDs when no service address is configured", async () => {
    const uuids = await getUUIDs(2, { baseUrl: "" });
    expect(uuids).toHaveLength(2);
    for (const uuid of uuids) expect(uuid).toMatch(V4);
  });

  it("keeps only well-formed lines of a reply", () => {
    expect(parseUuidReply(`x\n${V1[0]}-extra\n../../${V1[1]}\n${V1[1]}`)).toEqual([V1[1]]);
  });
});

describe("fetchGameVersions outside the shell", () => {
  const outside = () => ({ ...fakeShell(), isDesktopShell: () => false });

  it("reads the windows record of the public list", async () => {
    const list = await fetchGameVersions(outside(), { baseUrl: `${base}/versions` });
    expect(list?.map((option) => option.value)).toEqual(["1.21.50", "1.20"]);
  });

  it("gives no list for a non-success reply and throws on a broken body", async () => {
    expect(await fetchGameVersions(outside(), { baseUrl: `${base}/missing` })).toBeNull();
    await expect(fetchGameVersions(outside(), { baseUrl: `${base}/badjson` })).rejects.toThrow();
  });

  it("asks the native command inside the shell", async () => {
    const shell = fakeShell({
      get_bedrock_windows_versions: () => ({ stable: "1.2", versions: ["1.3", "1.2", "1.1"] }),
    });
    expect((await fetchGameVersions(shell))?.map((option) => option.value)).toEqual(["1.2", "1.1"]);
    shell.commands.get_bedrock_windows_versions = () => {
      throw new Error("Failed to fetch Minecraft versions: offline");
    };
    expect(await fetchGameVersions(shell)).toBeNull();
  });
});
