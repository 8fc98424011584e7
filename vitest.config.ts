import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

const uiRoot = fileURLToPath(new URL("./ui", import.meta.url));

export default defineConfig({
  resolve: { alias: { "@": uiRoot } },
  test: {
    root: uiRoot,
    environment: "jsdom",
    globals: true,
    include: ["**/*.test.{ts,tsx}"],
    setupFiles: ["./test/setup.ts"],
  },
});
