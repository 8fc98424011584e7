/**
 * Native dialogs of the desktop shell (plugin "dialog"). A cancelled dialog is
 * an answer, not an error: `open` and `save` give null, `ask` and `confirm` false.
 * Whatever the user picks in `open` or `save` may then be read and written
 * through ./fs for the rest of the run (a picked folder with everything in it),
 * wherever it lies.
 */
import { invoke } from "./core";

export interface DialogFilter {
  /** The filter's label, for example "Minecraft Pack". */
  name: string;
  /** Extensions without the dot: ["mcworld", "zip"]. */
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  /** The folder to start in, or a file to preselect. */
  defaultPath?: string;
  /** Pick several files (or folders); the answer is then a list. */
  multiple?: boolean;
  /** Pick folders instead of files; filters do not apply. */
  directory?: boolean;
  /** Accepted for compatibility: a picked folder always comes with its content. */
  recursive?: boolean;
  canCreateDirectories?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  /** A folder, a full path ("/home/u/Downloads/MyPack.zip") or a bare file name. */
  defaultPath?: string;
  canCreateDirectories?: boolean;
}

export type MessageKind = "info" | "warning" | "error";

export interface MessageDialogOptions {
  title?: string;
  kind?: MessageKind;
  /** Label of the accepting button ("Yes" for ask, "Ok" otherwise). */
  okLabel?: string;
  /** Label of the refusing button ("No" for ask, "Cancel" for confirm). */
  cancelLabel?: string;
}

/** Picks files or folders: a path, a list of paths with `multiple`, or null when cancelled. */
export function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenDialogOptions & { multiple?: false }): Promise<string | null>;
export function open(options?: OpenDialogOptions): Promise<string | string[] | null>;
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options });
}

/** Asks where to save: the chosen path, or null when cancelled. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}

function messageArgs(message: string, options: string | MessageDialogOptions | undefined) {
  const fields = typeof options === "string" ? { title: options } : (options ?? {});
  return { message, ...fields };
}

/** A Yes/No question: true for yes. `options` may be just the title. */
export function ask(message: string, options?: string | MessageDialogOptions): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|ask", messageArgs(message, options));
}

/** An Ok/Cancel confirmation: true for ok. `options` may be just the title. */
export function confirm(message: string, options?: string | MessageDialogOptions): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|confirm", messageArgs(message, options));
}

/** A message with one button; resolves once it is closed. */
export async function message(
  text: string,
  options?: string | Omit<MessageDialogOptions, "cancelLabel">,
): Promise<void> {
  await invoke("plugin:dialog|message", messageArgs(text, options));
}
