import { baseAddress, getText } from "./http";

const TIMEOUT_MS = 15000;

export interface MakerServiceOptions {
  /** Base address of the maker's web service; the build-time `SERVICE_BASE_URL` by default. */
  baseUrl?: string;
  timeoutMs?: number;
  fetch?: typeof fetch;
}

/** The configured base address of the maker's web service, "" when none is built in. */
export function makerServiceBase(options: MakerServiceOptions = {}): string {
  return baseAddress(options.baseUrl ?? import.meta.env.SERVICE_BASE_URL);
}

/**
 * GET of a JSON resource of the maker's web service. Undefined when no
 * address is built in (the feature then stays quiet); a transport failure, a
 * non-success status or a body that is not JSON is thrown.
 */
export async function getFromMakerService(path: string, options: MakerServiceOptions = {}): Promise<unknown> {
  const base = makerServiceBase(options);
  if (base === "") return undefined;
  const body = await getText(base + path, options.timeoutMs ?? TIMEOUT_MS, options.fetch, {
    "Content-Type": "application/json",
  });
  return JSON.parse(body) as unknown;
}
