import type { Manifest } from "@/model/types";

function headerOf(stored: Manifest) {
  const { name, description, uuid, pack_scope, version, min_engine_version } = stored.header;
  return { name, description, uuid, pack_scope, version, min_engine_version };
}

/** The resource pack's manifest as an add-on ships it; members not named here are dropped. */
export function addonResourceManifest(stored: Manifest): Record<string, unknown> {
  const metadata = stored.metadata ?? {};
  return {
    format_version: stored.format_version,
    header: headerOf(stored),
    modules: stored.modules,
    dependencies: stored.dependencies,
    metadata: {
      authors: metadata.authors,
      license: metadata.license,
      url: metadata.url,
      product_type: "addon",
    },
    capabilities: stored.capabilities,
  };
}

/** The behaviour pack's manifest as an add-on ships it: all stored metadata, no capabilities. */
export function addonBehaviorManifest(stored: Manifest): Record<string, unknown> {
  return {
    format_version: stored.format_version,
    header: headerOf(stored),
    modules: stored.modules,
    dependencies: stored.dependencies,
    metadata: { ...stored.metadata, product_type: "addon" },
  };
}
