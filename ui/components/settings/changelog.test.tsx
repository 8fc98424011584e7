// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import en from "@/dictionaries/en.json";
import { useAppStore } from "@/store";
import type { ChangelogEntry } from "@/model/types";
import type { Messages } from "@/lib/translate";
import { ChangelogBody, ChangelogView } from "./ChangelogView";
import { cleanChangelogBody, isRunningVersion, isShownRelease } from "./changelogText";

const entry = (fields: Partial<ChangelogEntry>): ChangelogEntry => ({
  name: "Release",
  tag_name: "v1.0.0",
  body: "Notes",
  published_at: "2024-01-01T00:00:00Z",
  ...fields,
});

beforeAll(() => {
  useAppStore.setState({ messages: en as Messages, isLanguageLoaded: true });
});
beforeEach(() => {
  useAppStore.setState({ changelogs: [] });
});

describe("cleanChangelogBody", () => {
  it.each([
    [
      "a commit link in parentheses",
      "- fix crash ([a1b2c3d](https://github.com/o/r/commit/a1b2c3d))",
      "- fix crash ",
    ],
    [
      "a pull request link",
      "- new art page in [#42](https://github.com/o/r/pull/42) today",
      "- new art page in  today",
    ],
    ["only http(s) addresses", "see ([abc](ftp://host/x))", "see ([abc](ftp://host/x))"],
    ["a text that is not word characters", "([a b](https://x.test))", "([a b](https://x.test))"],
    [
      "a contributors section up to the empty line",
      "Intro\n## Contributors\n@a\n@b\n\n## Next\nmore",
      "Intro\n\n\n## Next\nmore",
    ],
    ["a contributors section at the end", "Intro\n## Contributors\n@a\n@b", "Intro\n"],
    ["Windows line ends", "a\r\n## Contributors\r\n@a\r\n\r\nb", "a\n\n\nb"],
  ])("removes %s", (_case, body, cleaned) => {
    expect(cleanChangelogBody(body)).toBe(cleaned);
  });
});

describe("release selection", () => {
  it.each([
    ["2023-05-20T00:00:29Z", false],
    ["2023-05-20T00:00:30Z", true],
    ["2025-01-01T00:00:00Z", true],
    ["not a date", false],
  ])("an entry published at %s is shown: %s", (published_at, shown) => {
    expect(isShownRelease({ published_at })).toBe(shown);
  });

  it.each([
    ["v1.1.0", "1.1.0", true],
    ["v1.1.0-beta.2", "1.1.0-2", true],
    ["v1.1.0", "1.1.1", false],
    ["1.1.0", "1.1.0", false],
    ["v1.1.0", null, false],
  ])("tag %s is the running version %s: %s", (tag, version, running) => {
    expect(isRunningVersion(tag, version)).toBe(running);
  });
});

describe("ChangelogView", () => {
  it.each([
    [null, "There are no release notes to show."],
    ["noService", "There are no release notes to show: this build has no release-notes service configured."],
    ["failed", "There are no release notes to show: they could not be fetched (the log says why)."],
  ] as const)("says why it has nothing to show (%s)", (problem, text) => {
    act(() => useAppStore.setState({ changelogs: [], changelogProblem: problem }));
    render(<ChangelogView appVersion="1.1.0" />);
    expect(screen.getByTestId("changelog-empty").textContent).toBe(text);
  });

  it("shows the recent entries in order and marks the running version", () => {
    act(() =>
      useAppStore.setState({
        changelogs: [
          entry({ name: "Second", tag_name: "v1.1.0" }),
          entry({ name: "First", tag_name: "v1.0.0" }),
          entry({ name: "Ancient", tag_name: "v0.1.0", published_at: "2023-05-20T00:00:29Z" }),
        ],
      }),
    );
    render(<ChangelogView appVersion="1.1.0" />);
    const blocks = screen.getAllByTestId("changelog-entry");
    expect(blocks.map((block) => block.querySelector("h3")?.textContent)).toEqual(["Second", "First"]);
    expect(screen.getByText("v1.1.0").dataset.current).toBe("true");
    expect(screen.getByText("v1.0.0").dataset.current).toBe("false");
    expect(screen.queryByText("Ancient")).toBeNull();
  });

  it("renders Markdown but no raw HTML, links or images", () => {
    const body = [
      "## Fixes",
      "- **bold** fix <script>window.hacked = true</script>",
      '<img src="x" onerror="window.hacked = true">',
      "",
      "Read [the guide](https://example.test/guide) or [ref][1] <https://auto.test>.",
      "",
      "![a screenshot](https://example.test/shot.png)",
      "",
      "![](https://example.test/no-alt.png)",
      "",
      "[1]: https://example.test/ref",
    ].join("\n");
    const { container } = render(<ChangelogBody body={body} />);
    const root = screen.getByTestId("changelog-body");
    expect(root.querySelector("strong")?.textContent).toBe("bold");
    expect(root.querySelector("li")).not.toBeNull();
    for (const tag of ["script", "img", "a", "iframe"]) expect(container.querySelector(tag)).toBeNull();
    // Inline tags are dropped; what stood between them is inert text.
    expect(root.textContent).not.toContain("<script>");
    expect(root.textContent).not.toContain("onerror");
    expect((window as { hacked?: boolean }).hacked).toBeUndefined();
    expect(root.textContent).toContain("Read the guide or ref https://auto.test.");
    expect(root.textContent).toContain("a screenshot");
    expect(root.textContent).not.toContain("example.test/ref");
    // The paragraph of the image without text is gone, not left empty.
    for (const paragraph of root.querySelectorAll("p")) expect(paragraph.textContent?.trim()).not.toBe("");
  });

  it("renders GitHub's tables, task lists, strike-through, footnotes and emoji codes", () => {
    const body = [
      "| Pack | Size |",
      "| --- | --- |",
      "| Skins | 64 |",
      "",
      "- [x] done",
      "- [ ] open",
      "",
      "~~old~~ new :tada: see www.example.test and a note[^1]",
      "",
      "[^1]: A note.",
    ].join("\n");
    render(<ChangelogBody body={body} />);
    const root = screen.getByTestId("changelog-body");
    expect([...root.querySelectorAll("th, td")].map((cell) => cell.textContent)).toEqual([
      "Pack",
      "Size",
      "Skins",
      "64",
    ]);
    expect(
      [...root.querySelectorAll("input[type=checkbox]")].map((box) => (box as HTMLInputElement).checked),
    ).toEqual([true, false]);
    expect(root.querySelector("del")?.textContent).toBe("old");
    expect(root.textContent).toContain("new 🎉 see www.example.test");
    expect(root.textContent).toContain("A note.");
    // Autolinks and footnote references are flattened like every other link.
    expect(root.querySelector("a")).toBeNull();
  });
});
