/** The desktop shell's facts about the operating system (plugin "os"). */
import { invoke } from "./core";

/** What `osType` answers; this program's shell answers "linux". */
export type OsType = "linux" | "macos" | "windows" | "ios" | "android";

/** The platform name, for example "linux". */
export const platform = (): Promise<string> => invoke<string>("plugin:os|platform");

/** The processor architecture the program was built for, for example "x86_64" or "aarch64". */
export const arch = (): Promise<string> => invoke<string>("plugin:os|arch");

/** The operating system's kind. */
export const osType = (): Promise<OsType> => invoke<OsType>("plugin:os|os_type");

/** The system family, "unix" or "windows". */
export const family = (): Promise<string> => invoke<string>("plugin:os|family");

/** The operating system's version, for example "12". */
export const version = (): Promise<string> => invoke<string>("plugin:os|version");

/** The extension of executables, "" on Linux. */
export const exeExtension = (): Promise<string> => invoke<string>("plugin:os|exe_extension");

/** The system locale in the "xx-YY" form ("es-ES"), or null when the system has none. */
export async function locale(): Promise<string | null> {
  const value = await invoke<unknown>("plugin:os|locale");
  return typeof value === "string" && value !== "" ? value : null;
}

/**
 * The computer's host name. The program's capability does not allow it, so inside
 * the desktop shell this is always refused.
 */
export const hostname = (): Promise<string> => invoke<string>("plugin:os|hostname");
