/**
 * The one gateway to the native side. Pages and stores call these functions
 * (or the per-plugin wrappers beside this file), never the bridge object.
 */

/** Arguments of a call: a JSON object, or raw bytes with a JSON object beside them. */
export type InvokeArgs = Record<string, unknown>;

export interface InvokeOptions {
  /** Raw bytes sent as the request body; `args` then travels in a header. */
  body?: Uint8Array;
}

/** What the injected bridge object offers; the native side defines it at document start. */
interface ShellBridge {
  invoke(command: string, args: InvokeArgs, body?: Uint8Array): Promise<unknown>;
  registerCallback(callback: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __TESSIVAR_SHELL__?: ShellBridge;
  }
}

export class ShellUnavailableError extends Error {
  override name = "ShellUnavailableError";
  constructor(command: string) {
    super(`The desktop shell is not available for ${command}`);
  }
}

function bridge(): ShellBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__TESSIVAR_SHELL__;
}

/** True inside the desktop program; file, dialog and command calls are skipped elsewhere. */
export function isDesktopShell(): boolean {
  return bridge() !== undefined;
}

/**
 * Calls a native command. Resolves with the decoded JSON answer, or with a
 * `Uint8Array` when the command answers raw bytes; rejects with the native
 * error text.
 */
export function invoke<T = unknown>(
  command: string,
  args: InvokeArgs = {},
  options: InvokeOptions = {},
): Promise<T> {
  const shell = bridge();
  if (!shell) return Promise.reject(new ShellUnavailableError(command));
  return shell.invoke(command, args, options.body) as Promise<T>;
}

/** An event as the native side delivers it. */
export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void;

/** Listens for an event emitted by the native side (or by the page through `emit`). */
export async function listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const shell = bridge();
  if (!shell) throw new ShellUnavailableError("listen");
  const id = shell.registerCallback((message) => handler(message as ShellEvent<T>));
  try {
    await invoke("plugin:event|listen", { event, handler: id });
  } catch (error) {
    shell.unregisterCallback(id);
    throw error;
  }
  return () => {
    shell.unregisterCallback(id);
    void invoke("plugin:event|unlisten", { event, eventId: id }).catch(() => undefined);
  };
}

/** Emits an event to every listener of the application. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke("plugin:event|emit", { event, payload: payload ?? null });
}
