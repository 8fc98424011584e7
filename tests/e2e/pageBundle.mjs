// Bundles one module of ui/ for injection into the running program's page (a
// WebDriver script): the module's exports become the global `name`, so a script
// can drive the same wrappers the pages use, for example
//   (await bundleForPage("ui/ipc/fs.ts", "TessivarFs")) + "return TessivarFs.readFile(args[0]);"
import { join } from "node:path";
import { build } from "vite";
import { repoRoot } from "./webdriver.mjs";

export async function bundleForPage(entry, name) {
  const result = await build({
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: { entry: join(repoRoot, entry), name, formats: ["iife"] },
    },
  });
  const output = (Array.isArray(result) ? result[0] : result).output;
  return output.find((chunk) => chunk.type === "chunk").code;
}
