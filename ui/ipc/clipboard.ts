/** The system clipboard's text (plugin "clipboard-manager"). */
import { invoke } from "./core";

/** Puts the text on the clipboard. */
export async function writeText(text: string): Promise<void> {
  await invoke("plugin:clipboard-manager|write_text", { text });
}

/** The clipboard's text; rejects when the clipboard holds no text. */
export const readText = (): Promise<string> => invoke<string>("plugin:clipboard-manager|read_text");
