import { defineConfig } from "vitest/config";
import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";

const uiRoot = fileURLToPath(new URL("./ui", import.meta.url));

export default defineConfig({
  resolve: { alias: { "@": uiRoot } },
  test: {
    root: uiRoot,
    // Tests that need a DOM name jsdom in their first line; the rest start in half the time without one.
    environment: "node",
    globals: true,
    include: ["**/*.test.{ts,tsx}"],
    setupFiles: ["./test/setup.ts"],
    // A busy two-core machine runs the heavier tests (images, archives) many
    // times slower than a quiet one; a tight limit would fail them there.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // One worker a core: by default Vitest keeps a core for its main process,
    // which on two cores runs every file on the other one alone.
    maxWorkers: availableParallelism(),
  },
});
