import { toVersionOptions } from "@/model/versions";
import type { VersionOption } from "@/model/types";
import type { StoreShell } from "@/lib/ports";
import { baseAddress, getText, HttpError } from "@/lib/http";
import { parseJsonObject } from "@/lib/serialize";

export const GAME_VERSIONS_PATH = "/Bedrock-OSS/BDS-Versions/main/versions.json";
const TIMEOUT_MS = 15000;

export interface GameVersionsOptions {
  /** Base address of the public list; the build-time `GAME_VERSIONS_URL` by default. */
  baseUrl?: string;
  timeoutMs?: number;
  fetch?: typeof fetch;
}

function fromWindowsRecord(record: unknown): VersionOption[] | null {
  if (!record || typeof record !== "object") return null;
  const { versions, stable } = record as { versions?: unknown; stable?: unknown };
  // A record without a list is no list: the old one stays.
  return Array.isArray(versions) ? toVersionOptions(versions, stable) : null;
}

/**
 * The current game versions, newest first, or null when there is no list.
 * In the shell a failed native lookup gives null silently; outside it a
 * transport or JSON failure is thrown for the caller to log.
 */
export async function fetchGameVersions(
  shell: StoreShell,
  options: GameVersionsOptions = {},
): Promise<VersionOption[] | null> {
  if (shell.isDesktopShell()) {
    try {
      return fromWindowsRecord(await shell.invoke("get_bedrock_windows_versions"));
    } catch {
      return null;
    }
  }
  const base = baseAddress(options.baseUrl ?? import.meta.env.GAME_VERSIONS_URL);
  if (base === "") return null;
  let body: string;
  try {
    body = await getText(base + GAME_VERSIONS_PATH, options.timeoutMs ?? TIMEOUT_MS, options.fetch);
  } catch (error) {
    if (error instanceof HttpError && error.code === "STATUS") return null;
    throw error;
  }
  const document = parseJsonObject(body);
  if (!document) throw new Error("The game-version list is not a JSON object");
  return "windows" in document ? fromWindowsRecord(document.windows) : null;
}
