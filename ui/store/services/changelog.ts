import type { ChangelogEntry } from "@/model/types";
import { getFromMakerService, type MakerServiceOptions } from "./makerService";

export const CHANGELOG_PATH = "/update/changelog";

const TEXT_FIELDS = ["name", "tag_name", "body", "published_at"] as const;

function toEntry(value: unknown): ChangelogEntry | null {
  if (!value || typeof value !== "object") return null;
  const record = value as Record<string, unknown>;
  if (!TEXT_FIELDS.every((field) => typeof record[field] === "string")) return null;
  // Only the fields the view reads are kept: the rest of the reply is not ours.
  return {
    name: record.name as string,
    tag_name: record.tag_name as string,
    body: record.body as string,
    published_at: record.published_at as string,
  };
}

/**
 * The release notes of a service reply. The reply is outside input: anything
 * but a list is refused, and entries without the four texts are dropped.
 */
export function parseChangelogReply(reply: unknown): ChangelogEntry[] {
  if (!Array.isArray(reply)) throw new Error("The changelog reply is not a list");
  return reply.map(toEntry).filter((entry): entry is ChangelogEntry => entry !== null);
}

/** The release notes of the maker's service, or null when no service address is built in. */
export async function fetchChangelogs(options: MakerServiceOptions = {}): Promise<ChangelogEntry[] | null> {
  const reply = await getFromMakerService(CHANGELOG_PATH, options);
  return reply === undefined ? null : parseChangelogReply(reply);
}
