import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

export default tseslint.config(
  { ignores: ["build/**", "node_modules/**"] },
  js.configs.recommended,
  ...tseslint.configs.strict,
  {
    files: ["ui/**/*.{ts,tsx}"],
    languageOptions: { globals: globals.browser },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // Pages and stores reach the native side only through the ipc wrappers.
      "no-restricted-properties": [
        "error",
        { object: "window", property: "__TESSIVAR_SHELL__", message: "Use the wrappers in ui/ipc." },
      ],
      "no-restricted-imports": [
        "error",
        { paths: [{ name: "fflate", message: "Use the archive module ui/lib/zip.ts." }] },
      ],
    },
  },
  {
    files: ["ui/lib/zip.ts"],
    rules: { "no-restricted-imports": "off" },
  },
  {
    files: ["ui/ipc/**/*.ts"],
    rules: { "no-restricted-properties": "off" },
  },
  {
    files: ["tests/e2e/**/*.{js,mjs}", "bench/**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.node } },
  },
);
