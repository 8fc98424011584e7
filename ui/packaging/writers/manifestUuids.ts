import type { Manifest } from "@/model/types";
import type { FileStore } from "@/lib/ports";
import { getUUIDs } from "@/lib/uuid";
import { filePath } from "@/packaging/layout";
import { toPackageJson } from "./packageJson";

/**
 * The header and first-module uuids the skin and texture manifests ship with:
 * two new ones when both stored ones are empty, else the stored pair as it is
 * (even when one of the two is empty). The pair is written back into the manifest.
 */
export async function pickManifestUuids(
  manifest: Manifest,
  uuids: (count: number) => Promise<string[]> = getUUIDs,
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

/** Picks the pair, then writes the shaped manifest as "manifest.json" into the folder; throws on failure. */
export async function writePairedManifest(
  files: FileStore,
  stored: Manifest,
  folder: string,
  shape: (uuids: [string, string]) => Record<string, unknown>,
): Promise<void> {
  const text = toPackageJson(shape(await pickManifestUuids(stored)));
  await files.writeTextFile(filePath(folder, "manifest.json"), text);
}
