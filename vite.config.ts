import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

const uiRoot = fileURLToPath(new URL("./ui", import.meta.url));

// The built pages are embedded into the executable, so the output must not
// depend on a server: relative asset paths are avoided in favour of absolute
// ones on the app scheme's root.
export default defineConfig({
  root: uiRoot,
  base: "/",
  publicDir: "public",
  envPrefix: [
    "VITE_",
    "CHECK_UPDATES",
    "DEV_MODE",
    "UI_ERROR_REPORT_DSN",
    "SERVICE_BASE_URL",
    "GAME_VERSIONS_URL",
    "UUID_SERVICE_URL",
    "HELP_PAGE_URL",
    "COMMUNITY_INVITE_URL",
    "SOURCE_REPOSITORY_URL",
  ],
  plugins: [react(), tailwindcss()],
  resolve: { alias: { "@": uiRoot } },
  build: {
    outDir: fileURLToPath(new URL("./build/ui", import.meta.url)),
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
  },
  server: { port: 3000, strictPort: true },
});
