// ESLint rules over the user interface's import graph, type imports included.
// The layer zones keep the top folders in order; `folder-cycles` keeps the
// folders inside one layer (ui/lib/log and ui/lib/error, say) from tying
// themselves in a loop, and `file-cycles` keeps any two files from it, so
// that a file can be read, and changed, after the files it imports.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, URL } from "node:url";

const UI = fileURLToPath(new URL("../ui", import.meta.url));
const SOURCE = /\.(ts|tsx)$/;
const TEST = /\.test\.(ts|tsx)$/;
const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*)["']([^"']+)["']/g;
const ENDINGS = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function sourceFiles(folder, found = []) {
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) sourceFiles(full, found);
    else if (SOURCE.test(entry.name) && !TEST.test(entry.name)) found.push(full);
  }
  return found;
}

function resolve(from, specifier, files) {
  let base;
  if (specifier.startsWith("@/")) base = path.join(UI, specifier.slice(2));
  else if (specifier.startsWith(".")) base = path.resolve(path.dirname(from), specifier);
  else return null;
  for (const ending of ENDINGS) if (files.has(base + ending)) return base + ending;
  return null;
}

/** The import graph of the program's files (tests left out) and its loops (Tarjan). */
function readGraph() {
  const files = new Set(sourceFiles(UI));
  const edges = new Map();
  for (const file of files) {
    const targets = new Set();
    for (const match of fs.readFileSync(file, "utf8").matchAll(SPECIFIER)) {
      const target = resolve(file, match[1], files);
      if (target) targets.add(target);
    }
    edges.set(file, targets);
  }
  const loopOf = new Map();
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  let next = 0;
  const visit = (file) => {
    index.set(file, next);
    low.set(file, next++);
    stack.push(file);
    onStack.add(file);
    for (const target of edges.get(file)) {
      if (!index.has(target)) {
        visit(target);
        low.set(file, Math.min(low.get(file), low.get(target)));
      } else if (onStack.has(target)) {
        low.set(file, Math.min(low.get(file), index.get(target)));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const loop = new Set();
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      loop.add(member);
    } while (member !== file);
    for (const each of loop) loopOf.set(each, loop);
  };
  for (const file of files) if (!index.has(file)) visit(file);
  return { files, loopOf };
}

let graph;

/**
 * A rule that reports each import closing an import loop, among the imports
 * `counts` picks by whether the imported file lies in the importer's folder.
 */
function loopRule(description, message, counts) {
  return {
    meta: { type: "problem", docs: { description }, schema: [], messages: { loop: message } },
    create(context) {
      graph ??= readGraph();
      const file = context.filename;
      const loop = graph.loopOf.get(file);
      if (!loop || loop.size < 2) return {};
      const check = (node) => {
        if (typeof node.source?.value !== "string") return;
        const target = resolve(file, node.source.value, graph.files);
        if (!target || !loop.has(target) || !counts(path.dirname(target) === path.dirname(file))) return;
        context.report({
          node: node.source,
          messageId: "loop",
          data: { target: path.relative(UI, target), size: String(loop.size) },
        });
      };
      return {
        ImportDeclaration: check,
        ExportNamedDeclaration: check,
        ExportAllDeclaration: check,
        ImportExpression: check,
      };
    },
  };
}

export const folderCycles = loopRule(
  "No import loop joins files of different folders.",
  "This import of {{target}} closes an import loop of {{size}} files across folders; a loop stays inside one folder.",
  (sameFolder) => !sameFolder,
);

export const fileCycles = loopRule(
  "No import loop joins two files of one folder, type imports included.",
  "This import of {{target}} closes an import loop of {{size}} files; files import one way: move what both need into a module of its own that neither imports back.",
  (sameFolder) => sameFolder,
);
