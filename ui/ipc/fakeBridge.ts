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
  const bridge = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown>, body?: Uint8Array) => {
      calls.push({ command, args });
      return answer(command, args, body);
    }),
    registerCallback: vi.fn(() => 1),
    unregisterCallback: vi.fn(),
  };
  window.__TESSIVAR_SHELL__ = bridge;
  return {
    calls,
    bridge,
    uninstall: () => {
      delete window.__TESSIVAR_SHELL__;
    },
  };
}
