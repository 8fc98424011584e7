export class HttpError extends Error {
  override name = "HttpError";
  readonly code: "STATUS" | "TIMEOUT" | "NETWORK";
  constructor(code: "STATUS" | "TIMEOUT" | "NETWORK", message: string) {
    super(message);
    this.code = code;
  }
}

/** A GET whose body is read within `timeoutMs`; a non-success status is a failure. */
export async function getText(
  url: string,
  timeoutMs: number,
  fetchFn: typeof fetch = fetch,
  headers?: Record<string, string>,
): Promise<string> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetchFn(url, { method: "GET", headers, signal: controller.signal });
    if (!response.ok) throw new HttpError("STATUS", `${url} answered ${response.status}`);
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

/** The base address from a build-time variable, without a trailing slash. */
export function baseAddress(value: unknown): string {
  return typeof value === "string" ? value.trim().replace(/\/+$/, "") : "";
}
