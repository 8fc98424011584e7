// Runs every tests/e2e/*.e2e.mjs file. A file exports `tests`: a list of
// { name, run } whose run() throws on failure. Closes with "N passed, N failed".
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const folder = import.meta.dirname;
const only = process.argv[2];
let passed = 0;
let failed = 0;

for (const file of readdirSync(folder)
  .filter((name) => name.endsWith(".e2e.mjs"))
  .sort()) {
  const module = await import(pathToFileURL(join(folder, file)).href);
  for (const test of module.tests) {
    if (only && !`${file} ${test.name}`.includes(only)) continue;
    const started = Date.now();
    try {
      await test.run();
      passed += 1;
      console.log(`ok   ${file} › ${test.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${file} › ${test.name}\n     ${error?.stack ?? error}`);
    }
  }
}

console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
