import type { ChangelogEntry } from "@/model/types";

/** Release notes older than this were written for another program and are not shown. */
export const FIRST_SHOWN_RELEASE = Date.parse("2023-05-20T00:00:30Z");

/** Whether an entry is recent enough to be shown; an unreadable date is not. */
export function isShownRelease(entry: Pick<ChangelogEntry, "published_at">): boolean {
  const published = Date.parse(entry.published_at);
  return Number.isFinite(published) && published >= FIRST_SHOWN_RELEASE;
}

/** Whether a release tag names the running version; "v1.1.0-beta.3" reads as "v1.1.0-3". */
export function isRunningVersion(tagName: string, appVersion: string | null | undefined): boolean {
  if (!appVersion) return false;
  return tagName.replace(/-[^-.]+\.(\d+)/, "-$1") === `v${appVersion}`;
}

// "([abc1234](https://...))": commit links of the generated notes.
const COMMIT_LINK = /\(\[\w+\]\(https?:\/\/[^)\s]*\)\)/g;
// "[#12](https://...)": pull request links.
const ISSUE_LINK = /\[#\d+\]\(https?:\/\/[^)\s]*\)/g;
// A contributors section runs to the next empty line, which stays, or to the end.
const CONTRIBUTORS = /^## Contributors[\s\S]*?(?=\n[ \t]*\n|(?![\s\S]))/gm;

/** The body without the generated commit, pull request and contributor noise. */
export function cleanChangelogBody(body: string): string {
  return body
    .replace(/\r\n?/g, "\n")
    .replace(COMMIT_LINK, "")
    .replace(ISSUE_LINK, "")
    .replace(CONTRIBUTORS, "");
}

/** The part of a Markdown tree the link flattening looks at. */
interface MdNode {
  type: string;
  children?: MdNode[];
  value?: string;
  alt?: string | null;
}

const isBlankParagraph = (node: MdNode): boolean =>
  node.type === "paragraph" &&
  (node.children ?? []).every((child) => child.type === "text" && (child.value ?? "").trim() === "");

function flatten(node: MdNode): void {
  if (!node.children) return;
  const kept: MdNode[] = [];
  for (const child of node.children) {
    if (child.type === "definition") continue;
    if (child.type === "image" || child.type === "imageReference") {
      if (child.alt) kept.push({ type: "text", value: child.alt });
      continue;
    }
    flatten(child);
    if (child.type === "link" || child.type === "linkReference") {
      kept.push(...(child.children ?? []));
      continue;
    }
    if (isBlankParagraph(child)) continue;
    kept.push(child);
  }
  node.children = kept;
}

/**
 * A Markdown plugin that puts every link and image in the notes back to its
 * text: nothing in a release note navigates or loads from outside.
 */
export function remarkLinksToText() {
  return (tree: MdNode): void => flatten(tree);
}
