import type { Manifest } from "@/model/types";

/**
 * The stored manifest as an add-on pack ships it: every member the input had,
 * at every level (the behaviour pack's capabilities, which its scripts need,
 * included), with "product_type" set to "addon" in the metadata, in its place
 * or appended.
 */
export function addonManifest(stored: Manifest): Record<string, unknown> {
  return { ...stored, metadata: { ...stored.metadata, product_type: "addon" } };
}
