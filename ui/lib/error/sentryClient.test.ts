import type { Event } from "@sentry/browser";
import { createRelay, enrichEvent, isCommandChannelUrl, relayTransport } from "./sentryClient";

function fakeCall(fail = false) {
  const calls: { command: string; args?: Record<string, unknown>; body?: Uint8Array }[] = [];
  const call = vi.fn(
    async (command: string, args?: Record<string, unknown>, options?: { body?: Uint8Array }) => {
      calls.push({ command, args, body: options?.body });
      if (fail) throw new Error("Command plugin:sentry|envelope not found");
      return null;
    },
  );
  return { call, calls };
}

describe("relay", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it("hands an envelope to the relay as raw bytes and answers 200", async () => {
    const { call, calls } = fakeCall();
    const transport = relayTransport(createRelay(call, () => true))({
      url: "https://example.invalid/api/1/envelope/",
      recordDroppedEvent: () => undefined,
    });
    const envelope = [{ event_id: "e1" }, [[{ type: "event" }, { message: "hi" }]]] as unknown as Parameters<
      typeof transport.send
    >[0];
    await expect(transport.send(envelope)).resolves.toMatchObject({ statusCode: 200 });
    expect(calls).toHaveLength(1);
    expect(calls[0]?.command).toBe("plugin:sentry|envelope");
    const text = new TextDecoder().decode(calls[0]?.body);
    expect(text.split("\n").map((line) => JSON.parse(line) as unknown)).toEqual([
      { event_id: "e1" },
      { type: "event" },
      { message: "hi" },
    ]);
  });

  it("stops relaying after the first failure and keeps answering", async () => {
    const { call } = fakeCall(true);
    const relay = createRelay(call, () => true);
    await relay.sendEnvelope("a");
    expect(relay.failed).toBe(true);
    await relay.sendEnvelope("b");
    expect(relay.relayBreadcrumb({ message: "c" })).toBeNull();
    expect(call).toHaveBeenCalledTimes(1);
  });

  it("relays breadcrumbs except the shell's own command traffic, and keeps none", async () => {
    const { call, calls } = fakeCall();
    const relay = createRelay(call, () => true);
    expect(
      relay.relayBreadcrumb({ category: "fetch", data: { url: "ipc://localhost/plugin:fs|read_file" } }),
    ).toBeNull();
    expect(
      relay.relayBreadcrumb({ category: "xhr", data: { url: "http://ipc.localhost/get_session_uuid" } }),
    ).toBeNull();
    expect(relay.relayBreadcrumb({ category: "ui.click", message: "button" })).toBeNull();
    expect(calls).toEqual([
      {
        command: "plugin:sentry|breadcrumb",
        args: { breadcrumb: { category: "ui.click", message: "button" } },
        body: undefined,
      },
    ]);
  });

  it("calls nothing outside the desktop shell", async () => {
    const { call } = fakeCall();
    const relay = createRelay(call, () => false);
    await relay.sendEnvelope("a");
    relay.relayBreadcrumb({ message: "b" });
    expect(call).not.toHaveBeenCalled();
    expect(relay.failed).toBe(false);
  });

  it.each([
    ["ipc://localhost/x", true],
    ["https://ipc.localhost/x", true],
    ["http://ipc.localhost:8080", true],
    ["https://ipc.localhost.example.com/", false],
    ["https://example.com/ipc://", false],
    [undefined, false],
  ])("isCommandChannelUrl(%s) is %s", (url, expected) => {
    expect(isCommandChannelUrl(url)).toBe(expected);
  });
});

describe("enrichEvent", () => {
  const facts = {
    appName: "Tessivar",
    appVersion: "1.1.0",
    platform: "linux",
    osType: "linux",
    arch: "x86_64",
  };

  it("sets the release and program facts and removes the server name", () => {
    const event = enrichEvent(
      { server_name: "my-host", tags: { server_name: "my-host", a: "b" } },
      facts,
      {},
    );
    expect(event.server_name).toBeUndefined();
    expect(event.release).toBe("Tessivar@1.1.0");
    expect(event.tags).toEqual({ a: "b", app_version: "1.1.0", os_platform: "linux" });
    expect(event.contexts?.os).toMatchObject({ name: "linux", platform: "linux", arch: "x86_64" });
  });

  it("adds the settings only once loaded, and the open project's parts", () => {
    const settings = { language: "es", debug: true, deleteProjectEveryTime: 7 };
    const project = {
      uuid: "u",
      packType: "world_skin",
      skinPack: {},
      worldPack: {},
      texturePack: null,
      addonPack: null,
    };
    expect(
      enrichEvent({}, facts, { settings, settingsLoaded: false }).contexts?.app_settings,
    ).toBeUndefined();
    const event: Event = enrichEvent({}, facts, { settings, settingsLoaded: true, project });
    expect(event.contexts?.app_settings).toMatchObject({
      language: "es",
      debug_mode: true,
      delete_project_days: 7,
    });
    expect(event.contexts?.current_project).toMatchObject({
      uuid: "u",
      pack_type: "world_skin",
      has_skin_pack: true,
      has_world_pack: true,
      has_texture_pack: false,
      has_addon_pack: false,
    });
    expect(event.tags).toMatchObject({ language: "es", project_pack_type: "world_skin" });
  });
});
