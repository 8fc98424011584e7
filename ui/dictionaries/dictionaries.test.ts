import { describe, expect, it } from "vitest";
import en from "./en.json";
import es from "./es.json";
import fr from "./fr.json";

type Tree = { [name: string]: string | Tree };

function flatten(tree: Tree, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === "string") out.set(key, value);
    else for (const [k, v] of flatten(value, key)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => (text.match(/\{\{[^{}]+\}\}/g) ?? []).sort();

const english = flatten(en);
const others = { es: flatten(es), fr: flatten(fr) };

describe("dictionaries", () => {
  it.each(Object.entries(others))("%s holds exactly the English keys", (_language, dictionary) => {
    expect([...dictionary.keys()].sort()).toEqual([...english.keys()].sort());
  });

  it.each(Object.entries(others))(
    "%s keeps every placeholder of the English text",
    (_language, dictionary) => {
      const differing = [...english].filter(([key, text]) => {
        const translated = dictionary.get(key);
        return translated === undefined || placeholders(translated).join() !== placeholders(text).join();
      });
      expect(differing.map(([key]) => key)).toEqual([]);
    },
  );

  it.each(Object.entries({ en: english, ...others }))("%s has no empty text", (_language, dictionary) => {
    expect([...dictionary].filter(([, text]) => text.trim() === "").map(([key]) => key)).toEqual([]);
  });
});
