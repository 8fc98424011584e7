import { createMakerApi, type MakerApiOptions } from "@/lib/http";

export type MakerServiceOptions = MakerApiOptions;

/**
 * GET of a JSON resource of the maker's web service. Undefined when no
 * address is built in (the feature then stays quiet); a transport failure, a
 * non-success status or a body that is not JSON is thrown.
 */
export async function getFromMakerService(path: string, options: MakerServiceOptions = {}): Promise<unknown> {
  const api = createMakerApi(options);
  if (api.baseUrl === "") return undefined;
  return api.get(path);
}
