// Small files the end-to-end tests hand to the program: pictures and archives.
import { execFileSync } from "node:child_process";
import { encodePng } from "../../scripts/png.mjs";

/** An opaque PNG of one colour. */
export function flatPng(width, height, [r, g, b] = [40, 60, 140]) {
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < rgba.length; i += 4) rgba.set([r, g, b, 255], i);
  return encodePng(width, height, rgba);
}

/** Zips the files below `root` into `zipPath`, entry names relative to `root`, as a creator's tool would. */
export function zipFolder(root, zipPath) {
  const zipper = [
    "import os, sys, zipfile",
    "root, out = sys.argv[1], sys.argv[2]",
    "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:",
    "    for folder, _, files in sorted(os.walk(root)):",
    "        for name in sorted(files):",
    "            path = os.path.join(folder, name)",
    "            z.write(path, os.path.relpath(path, root))",
  ].join("\n");
  execFileSync("python3", ["-c", zipper, root, zipPath]);
}
