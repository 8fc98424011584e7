import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import { fileCycles, folderCycles } from "./scripts/eslint-folder-cycles.mjs";

const fflate = { name: "fflate", message: "Use the archive module ui/lib/zip.ts." };

/**
 * The layers of the user interface, bottom first. A folder imports only the
 * folders below it (by "@/" or by a relative path that climbs out of it);
 * ui/model imports nothing but itself. Tests may reach up for fixtures.
 */
const layers = [
  { folder: "model", message: "ui/model imports nothing but itself.", regex: "^(?!\\./|@/model(/|$))" },
  {
    folder: "ipc",
    message: "ui/ipc imports nothing of the user interface.",
    regex: "^(@/(?!ipc(/|$))|\\.\\./)",
  },
  {
    folder: "lib",
    message: "ui/lib imports only ui/ipc, ui/model and itself.",
    regex: "^(@/|(\\.\\./)+)(store|packaging|import|components|app|dictionaries)(/|$)",
  },
  {
    folder: "packaging",
    message: "ui/packaging imports only ui/lib, ui/ipc and ui/model; the store drives it.",
    regex: "^(@/|(\\.\\./)+)(store|import|components|app)(/|$)",
  },
  {
    folder: "import",
    message: "ui/import imports only ui/lib, ui/ipc and ui/model; the store drives it.",
    regex: "^(@/|(\\.\\./)+)(store|packaging|components|app)(/|$)",
  },
  {
    folder: "store",
    message: "ui/store imports nothing of ui/components and ui/app.",
    regex: "^(@/|(\\.\\./)+)(components|app)(/|$)",
  },
  {
    folder: "components",
    message: "ui/components imports nothing of ui/app.",
    regex: "^(@/|(\\.\\./)+)app(/|$)",
  },
];

/**
 * The stages of a run's folder (ui/packaging, ui/import). Each imports no
 * other stage, only the files at the top of the folder, which import no
 * stage; the run alone ties the stages together.
 */
function stageZonesOf(folder, stages, shared) {
  const all = [...stages, "run"];
  return [
    ...stages.map((stage) => ({
      files: [`ui/${folder}/${stage}/**/*.{ts,tsx}`],
      others: all.filter((other) => other !== stage),
      climb: "\\.\\./",
      message: `ui/${folder}/${stage} imports no other stage of ${folder}, only ${shared}; ui/${folder}/run ties the stages together.`,
    })),
    {
      files: [`ui/${folder}/*.{ts,tsx}`],
      others: all,
      climb: "\\./",
      message: `The files at the top of ui/${folder} are shared by its stages and import none of them.`,
    },
  ].map(({ files, others, climb, message }) => ({
    folder,
    files,
    regex: `^(@/${folder}/|${climb})(${others.join("|")})(/|$)`,
    message,
  }));
}

const runStages = [
  ...stageZonesOf("packaging", ["checks", "writers", "art", "zip"], "ui/packaging/layout.ts"),
  ...stageZonesOf("import", ["analysis", "readers", "staging", "merge"], "the files at the top of ui/import"),
];

const restrictedImports = (zones, paths = [fflate]) => [
  "error",
  { paths, patterns: zones.map((zone) => ({ regex: zone.regex, message: zone.message })) },
];

const layerZones = layers.map((layer) => ({
  files: [`ui/${layer.folder}/**/*.{ts,tsx}`],
  ignores: ["ui/**/*.test.{ts,tsx}"],
  rules: { "no-restricted-imports": restrictedImports([layer]) },
}));

// The layer's own rule, and the stage's one-way rule beside it.
const stageZones = runStages.map((stage) => ({
  files: stage.files,
  ignores: ["ui/**/*.test.{ts,tsx}"],
  rules: {
    "no-restricted-imports": restrictedImports([
      layers.find((layer) => layer.folder === stage.folder),
      stage,
    ]),
  },
}));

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
      "no-restricted-imports": restrictedImports([]),
    },
  },
  ...layerZones,
  ...stageZones,
  {
    files: ["ui/**/*.{ts,tsx}"],
    ignores: ["ui/**/*.test.{ts,tsx}"],
    plugins: { layers: { rules: { "folder-cycles": folderCycles, "file-cycles": fileCycles } } },
    rules: { "layers/folder-cycles": "error", "layers/file-cycles": "error" },
  },
  {
    files: ["ui/lib/zip.ts"],
    rules: { "no-restricted-imports": restrictedImports([layers[2]], []) },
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
