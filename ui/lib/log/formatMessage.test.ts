import { formatMessage, formatValue, getTime } from "./formatMessage";

describe("formatMessage", () => {
  it.each([
    ["no values", "[import] [read] → Start", [], "[import] [read] → Start"],
    ["a text and a number", "[x] m", ["abc", 42], '[x] m "abc" 42'],
    ["undefined, null and a big integer", "m", [undefined, null, 12n], "m undefined null 12n"],
    ["an empty list and object", "m", [[], {}], "m [] {}"],
  ])("formats %s", (_case, message, values, expected) => {
    expect(formatMessage(message, values)).toBe(expected);
  });

  it("writes nested records two blanks per level", () => {
    expect(formatValue({ a: 1, b: [true, "x"], c: { d: null } })).toBe(
      [
        "{",
        '  "a": 1,',
        '  "b": [',
        "    true,",
        '    "x"',
        "  ],",
        '  "c": {',
        '    "d": null',
        "  }",
        "}",
      ].join("\n"),
    );
  });

  it("cuts strings after 300 characters only", () => {
    expect(formatValue("a".repeat(300))).toBe(`"${"a".repeat(300)}"`);
    expect(formatValue("b".repeat(301))).toBe(`"${"b".repeat(300)}..."[Truncated String]`);
  });

  it("shows 50 list items and counts the rest", () => {
    const text = formatValue(Array.from({ length: 51 }, (_, i) => i));
    const lines = text.split("\n");
    expect(lines).toHaveLength(53);
    expect(lines[50]).toBe("  49,");
    expect(lines[51]).toBe('  "...(1 more items)"');
    expect(lines[52]).toBe("]");
  });

  it("shows 10 translations one level deeper and counts the rest", () => {
    const translations = Array.from({ length: 12 }, (_, i) => i);
    const lines = formatValue({ translations }).split("\n");
    expect(lines[1]).toBe('  "translations": [');
    expect(lines[2]).toBe("    0,");
    expect(lines[11]).toBe("    9,");
    expect(lines[12]).toBe('    "...(2 more items)"');
    expect(lines[13]).toBe("  ]");
    expect(lines).toHaveLength(15);
    expect(formatValue({ translations: [] })).toBe('{\n  "translations": []\n}');
  });

  it("marks a value that contains itself instead of recursing", () => {
    const node: Record<string, unknown> = { name: "n" };
    node.self = node;
    expect(formatValue(node)).toBe('{\n  "name": "n",\n  "self": "[Circular Reference]"\n}');
    // A value seen twice side by side is not circular.
    const shared = { v: 1 };
    expect(formatValue([shared, shared])).not.toContain("Circular");
  });

  it("stops at depth 30", () => {
    let deep: unknown = "leaf";
    for (let i = 0; i < 31; i++) deep = i % 2 ? { k: deep } : [deep];
    const text = formatValue(deep);
    expect(text).toMatch(/"\[(Array|Object) Depth Limit Reached\]"/);
    expect(text).not.toContain("leaf");
  });

  it("writes errors with name, escaped message and one-line stack", () => {
    const error = new TypeError('bad "thing"');
    error.stack = 'TypeError: bad "thing"\n    at f (a.ts:1:2)';
    expect(formatValue(error)).toBe(
      [
        "{",
        '  "name": "TypeError",',
        '  "message": "bad \\"thing\\"",',
        '  "stack": "TypeError: bad \\"thing\\"\\n    at f (a.ts:1:2)"',
        "}",
      ].join("\n"),
    );
    const bare = new Error("no stack");
    bare.stack = undefined;
    expect(formatValue([bare])).toBe('[\n  {\n    "name": "Error",\n    "message": "no stack"\n  }\n]');
  });

  it("replaces a value that throws while read and keeps the rest", () => {
    const spy = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const record = {
      ok: 1,
      get broken(): never {
        throw new Error("boom");
      },
    };
    expect(formatValue(record)).toBe('{\n  "ok": 1,\n  "broken": [Error Formatting Object]\n}');
    expect(spy).toHaveBeenCalledWith("Error formatting object for log:", expect.any(Error), record);
    spy.mockRestore();
  });
});

describe("getTime", () => {
  it("splits a duration without rounding the milliseconds", () => {
    expect(getTime(1000, 1000 + 3_723_456.5)).toEqual({
      hours: 1,
      minutes: 2,
      seconds: 3,
      milliseconds: 456.5,
    });
  });
});
