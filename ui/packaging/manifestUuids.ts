import type { Manifest } from "@/store/model/types";

/**
 * The header and first-module uuids the skin and texture manifests ship with:
 * two new ones when both stored ones are empty, else the stored pair as it is
 * (even when one of the two is empty). The pair is written back into the manifest.
 */
export async function pickManifestUuids(
  manifest: Manifest,
  uuids: (count: number) => Promise<string[]>,
): Promise<[string, string]> {
  const module = manifest.modules?.[0];
  let pair: [string, string] = [manifest.header.uuid ?? "", module?.uuid ?? ""];
  if (pair[0] === "" && pair[1] === "") {
    const [first = "", second = ""] = await uuids(2);
    pair = [first, second];
  }
  manifest.header.uuid = pair[0];
  if (module) module.uuid = pair[1];
  return pair;
}
