// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, isDesktopShell, listen, ShellUnavailableError } from "./core";

function installBridge() {
  const callbacks = new Map<number, (message: unknown) => void>();
  let next = 1;
  const bridge = {
    invoke: vi.fn(async (_command: string, _args: unknown, _body?: Uint8Array) => null as unknown),
    registerCallback: vi.fn((cb: (message: unknown) => void) => {
      callbacks.set(next, cb);
      return next++;
    }),
    unregisterCallback: vi.fn((id: number) => void callbacks.delete(id)),
  };
  window.__TESSIVAR_SHELL__ = bridge;
  return { bridge, callbacks };
}

afterEach(() => {
  delete window.__TESSIVAR_SHELL__;
});

describe("invoke", () => {
  it("rejects outside the desktop shell instead of hanging", async () => {
    expect(isDesktopShell()).toBe(false);
    await expect(invoke("get_session_uuid")).rejects.toBeInstanceOf(ShellUnavailableError);
  });

  it("passes the command, the arguments and raw bytes to the bridge", async () => {
    const { bridge } = installBridge();
    bridge.invoke.mockResolvedValueOnce("abc");
    const body = new Uint8Array([1, 2, 3]);
    await expect(invoke("plugin:fs|write_file", { path: "/x" }, { body })).resolves.toBe("abc");
    expect(bridge.invoke).toHaveBeenCalledWith("plugin:fs|write_file", { path: "/x" }, body);
  });
});

describe("listen", () => {
  it("drops the page callback when the native registration is refused", async () => {
    const { bridge, callbacks } = installBridge();
    bridge.invoke.mockRejectedValueOnce("Command plugin:event|listen not allowed by ACL");
    await expect(listen("menu-action", () => undefined)).rejects.toMatch("not allowed");
    expect(callbacks.size).toBe(0);
  });

  it("delivers events and stops after unlisten", async () => {
    const { callbacks } = installBridge();
    const seen: unknown[] = [];
    const unlisten = await listen<string>("menu-action", (e) => seen.push(e.payload));
    const [[id, deliver]] = [...callbacks.entries()] as [[number, (message: unknown) => void]];
    deliver({ event: "menu-action", id, payload: "quit" });
    unlisten();
    expect(seen).toEqual(["quit"]);
    expect(callbacks.has(id)).toBe(false);
  });
});
