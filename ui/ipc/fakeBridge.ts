/**
 * A stand-in for the native bridge in unit tests: records every call and
 * answers from a handler, so tests never need the desktop shell.
 */
import { vi } from "vitest";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

export type Answer = (command: string, args: Record<string, unknown>, body?: Uint8Array) => unknown;

export function installFakeBridge(answer: Answer = () => null) {
  const calls: RecordedCall[] = [];
  const callbacks = new Map<number, (message: unknown) => void>();
  let nextCallback = 1;
  const bridge = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown>, body?: Uint8Array) => {
      calls.push({ command, args });
      return answer(command, args, body);
    }),
    registerCallback: vi.fn((callback: (message: unknown) => void) => {
      callbacks.set(nextCallback, callback);
      return nextCallback++;
    }),
    unregisterCallback: vi.fn((id: number) => void callbacks.delete(id)),
  };
  window.__TESSIVAR_SHELL__ = bridge;
  return {
    calls,
    bridge,
    /** Callbacks registered and not yet unregistered. */
    callbackCount: () => callbacks.size,
    /** Delivers a native event to every registered callback. */
    emit: (event: string, payload: unknown) => {
      for (const callback of [...callbacks.values()]) callback({ event, id: 0, payload });
    },
    uninstall: () => {
      delete window.__TESSIVAR_SHELL__;
    },
  };
}
