/** The program's identity as the desktop shell reports it (plugin "app"). */
import { invoke } from "./core";

/** "Tessivar By Orlenmoor". */
export const getName = (): Promise<string> => invoke<string>("plugin:app|name");

/** The running version, "1.1.0". */
export const getVersion = (): Promise<string> => invoke<string>("plugin:app|version");

/** The identifier that names the per-user folders, "TessivarByOrlenmoor". */
export const getIdentifier = (): Promise<string> => invoke<string>("plugin:app|identifier");

/** The package format the program was installed from, or null when unknown. */
export const getBundleType = (): Promise<string | null> => invoke<string | null>("plugin:app|bundle_type");

/** The desktop shell's own version. */
export const getShellVersion = (): Promise<string> => invoke<string>("plugin:app|shell_version");
