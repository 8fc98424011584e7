// Paths of a pack that moves into a world: its folders lie below "world_template/".

/** A pack path under the world's template folder; empty and world paths stay as they are. */
export function intoWorldTemplate(path: string): string {
  if (path === "" || path.includes("world_template")) return path;
  return path.replace("Content/", "Content/world_template/");
}

/**
 * An add-on pack's folder as the pack of an open world: a path that names the
 * template folder loses it, any other gets it after "Content/".
 */
export function addonPathInWorld(path: string): string {
  if (path === "") return path;
  if (path.includes("world_template")) return path.replace("world_template/", "");
  return path.replace("Content/", "Content/world_template/");
}
