// Paths of a pack that moves into a world: its folders lie below "world_template/".

/**
 * A pack path under the world's template folder: "Content/" becomes
 * "Content/world_template/"; empty paths and paths already inside the
 * template stay as they are, since that is where the copy puts them.
 */
export function intoWorldTemplate(path: string): string {
  if (path === "" || path.includes("world_template")) return path;
  return path.replace("Content/", "Content/world_template/");
}
