import { buildErrorReport, buildLogContext, errorSourceOf } from "./errorReport";

describe("errorSourceOf", () => {
  it.each([
    ["[import] [readWorld] → failed", "import"],
    ["[packaging] → x", "packaging"],
    ["no closing bracket [here", "unknown"],
    ["area] rest", "area"],
  ])("%s gives %s", (message, source) => {
    expect(errorSourceOf(message)).toBe(source);
  });
});

describe("buildErrorReport", () => {
  it("reports a new error with the message when no value is an error", () => {
    const report = buildErrorReport("[import] [read] → Bad archive", ["a.zip"]);
    expect(report.error).toBeInstanceOf(Error);
    expect(report.error.message).toBe("[import] [read] → Bad archive");
    expect(report.tags).toEqual({ errorType: "Error", errorSource: "import" });
    expect(report.extra).toEqual({
      logMessage: "[import] [read] → Bad archive",
      logContext: { value_1: "a.zip" },
    });
  });

  it("reports the first error value", () => {
    const first = new TypeError("first");
    const report = buildErrorReport("m", ["x", first, new Error("second")]);
    expect(report.error).toBe(first);
    expect(report.tags.errorType).toBe("TypeError");
  });
});

describe("buildLogContext", () => {
  it("numbers the non-error values, flattens the first three objects and leaves later objects out", () => {
    const when = new Date(0);
    const context = buildLogContext([
      "text",
      new Error("skipped"),
      { id: 7, when, pattern: /a/, list: [1, 2, 3], nested: { deep: true }, none: null },
      42,
      { fourth: true },
      "last",
    ]);
    expect(context).toEqual({
      value_1: "text",
      object_2: { id: 7, when, pattern: /a/, list_length: 3, nested_type: "Object", none: null },
      value_3: 42,
      value_5: "last",
    });
  });

  it("notes a value that cannot be read", () => {
    const hostile = new Proxy(
      {},
      {
        ownKeys() {
          throw new Error("no keys");
        },
      },
    );
    expect(buildLogContext([hostile])).toEqual({ error_parsing_object_1: "Error: no keys" });
  });
});
