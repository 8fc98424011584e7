/** The name less its final extension: "photo.final.PNG" gives "photo.final". */
export function baseName(name: string): string {
  return name.replace(/\.[^./]+$/, "");
}

/** A ".psd" ending (any letter case) becomes ".jpg"; any other name is kept. */
export function psdJpegName(name: string): string {
  return name.replace(/\.psd$/i, ".jpg");
}
