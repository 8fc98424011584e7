/** Opening outside addresses in the system's handler (plugin "shell"). */
import { invoke } from "./core";

const OUTSIDE_SCHEMES = ["http:", "https:", "mailto:", "tel:"] as const;

/** True for the addresses the shell opens outside the program: http, https, mailto and tel. */
export function isOutsideAddress(address: string): boolean {
  try {
    return (OUTSIDE_SCHEMES as readonly string[]).includes(new URL(address).protocol);
  } catch {
    return false;
  }
}

/**
 * Opens an http, https, mailto or tel address with the system. The native side
 * checks the address again and rejects any other kind.
 */
export async function open(address: string): Promise<void> {
  await invoke("plugin:shell|open", { path: address });
}
