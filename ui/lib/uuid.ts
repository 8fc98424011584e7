import { LogManager } from "@/lib/log/LogManager";
import { baseAddress, getText } from "./http";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const MAX_COUNT = 100;
const TIMEOUT_MS = 5000;

export interface UuidServiceOptions {
  /** Base address of the service; the build-time `UUID_SERVICE_URL` by default. */
  baseUrl?: string;
  timeoutMs?: number;
  fetch?: typeof fetch;
  onError?: (message: string, error: unknown) => void;
}

/** A random version-4 UUID made here. */
export function randomUuid(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The well-formed UUIDs of a one-per-line reply, lower-cased, in order. */
export function parseUuidReply(body: string): string[] {
  return body
    .replace(/\r/g, "")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => UUID.test(line))
    .map((line) => line.toLowerCase());
}

/**
 * `count` UUIDs from the outside UUID service. The reply is outside input:
 * only well-formed UUIDs are taken, and whatever the service does not give
 * (no address configured, a failure, too few lines) is made up locally as
 * version-4 UUIDs, so no caller ever gets an empty one.
 */
export async function getUUIDs(count: number, options: UuidServiceOptions = {}): Promise<string[]> {
  const wanted = Math.min(MAX_COUNT, Math.max(0, Math.floor(Number.isFinite(count) ? count : 0)));
  if (wanted === 0) return [];
  const base = baseAddress(options.baseUrl ?? import.meta.env.UUID_SERVICE_URL);
  let uuids: string[] = [];
  if (base !== "") {
    try {
      const body = await getText(
        `${base}/api/version1/${wanted}`,
        options.timeoutMs ?? TIMEOUT_MS,
        options.fetch,
      );
      uuids = parseUuidReply(body).slice(0, wanted);
    } catch (error) {
      (options.onError ?? ((message, cause) => void LogManager.error(message, cause)))(
        "[uuid] [getUUIDs] → Couldn't get UUIDs from the UUID service, using local ones",
        error,
      );
    }
  }
  while (uuids.length < wanted) uuids.push(randomUuid());
  return uuids;
}
