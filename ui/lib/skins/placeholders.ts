import type { Skin } from "@/model/types";

function placeholder(fields: Pick<Skin, "file_name" | "name" | "file_path" | "model">): Readonly<Skin> {
  return Object.freeze({ ...fields, url_blob_path: fields.file_path, file: null, price: "paid" });
}

/**
 * The skins shown while no real skin is selected. Never changed in place:
 * callers test for them by identity.
 */
export const STEVE_SKIN: Readonly<Skin> = placeholder({
  file_name: "steve.png",
  name: "Steve",
  file_path: "/steve_skin.png",
  model: "default",
});

export const ALEX_SKIN: Readonly<Skin> = placeholder({
  file_name: "alex.png",
  name: "Alex",
  file_path: "/alex_skin.png",
  model: "slim",
});
