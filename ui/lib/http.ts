export class HttpError extends Error {
  override name = "HttpError";
  readonly code: "STATUS" | "TIMEOUT" | "NETWORK";
  /** The answer's body, when a non-success answer had one. */
  readonly body?: string;
  constructor(code: "STATUS" | "TIMEOUT" | "NETWORK", message: string, body?: string) {
    super(message);
    this.code = code;
    if (body !== undefined && body !== "") this.body = body;
  }
}

/**
 * One request whose body is read as text within `timeoutMs`; a non-success
 * status is a failure that keeps the answer's body.
 */
async function requestText(
  url: string,
  init: RequestInit,
  timeoutMs: number,
  fetchFn: typeof fetch = fetch,
): Promise<string> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetchFn(url, { ...init, signal: controller.signal });
    if (!response.ok) {
      const body = await response.text().catch(() => "");
      throw new HttpError("STATUS", `${url} answered ${response.status}`, body);
    }
    return await response.text();
  } catch (error) {
    if (error instanceof HttpError) throw error;
    if (controller.signal.aborted) {
      throw new HttpError("TIMEOUT", `${url} did not answer within ${timeoutMs} ms`);
    }
    throw new HttpError("NETWORK", `${url}: ${error instanceof Error ? error.message : String(error)}`);
  } finally {
    clearTimeout(timer);
  }
}

/** A GET whose body is read within `timeoutMs`; a non-success status is a failure. */
export function getText(url: string, timeoutMs: number, fetchFn: typeof fetch = fetch): Promise<string> {
  return requestText(url, { method: "GET" }, timeoutMs, fetchFn);
}

/** The base address from a build-time variable, without a trailing slash. */
export function baseAddress(value: unknown): string {
  return typeof value === "string" ? value.trim().replace(/\/+$/, "") : "";
}

/** The maker's web service: one client, JSON bodies, addresses below the build-time base. */
export interface MakerApiClient {
  /** The base address in use; "" when none is configured. */
  readonly baseUrl: string;
  /** GET of a path below the base; resolves with the decoded JSON body. */
  get<T = unknown>(path: string): Promise<T>;
  /** POST of a JSON body to a path below the base; resolves with the decoded answer, or null when empty. */
  post<T = unknown>(path: string, body: unknown): Promise<T | null>;
}

export interface MakerApiOptions {
  /** The build-time `SERVICE_BASE_URL` by default. */
  baseUrl?: string;
  timeoutMs?: number;
  fetch?: typeof fetch;
}

const MAKER_API_TIMEOUT_MS = 15000;

/**
 * A client of the maker's service. The webview's network stack verifies the
 * service's certificate; nothing here can turn that off.
 */
export function createMakerApi(options: MakerApiOptions = {}): MakerApiClient {
  const baseUrl = baseAddress(options.baseUrl ?? import.meta.env.SERVICE_BASE_URL);
  const timeoutMs = options.timeoutMs ?? MAKER_API_TIMEOUT_MS;
  const request = async (method: "GET" | "POST", path: string, body?: unknown): Promise<unknown> => {
    if (baseUrl === "") throw new HttpError("NETWORK", "No address is configured for the maker's service");
    const init: RequestInit = {
      method,
      headers: { "Content-Type": "application/json", Accept: "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    };
    const text = await requestText(baseUrl + path, init, timeoutMs, options.fetch);
    return text === "" ? null : (JSON.parse(text) as unknown);
  };
  return {
    baseUrl,
    get: async <T>(path: string) => (await request("GET", path)) as T,
    post: async <T>(path: string, body: unknown) => (await request("POST", path, body)) as T | null,
  };
}
