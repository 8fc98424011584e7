import type { Project, Session } from "@/model/types";
import { parseJsonObject, toIndentedJson, type Replacer } from "@/lib/serialize";

/** The record as loaded, keys in their order, with `project` set last. */
export function serializeSession(record: Session, project: Project | null, extra?: Replacer): string {
  const ordered: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(record)) {
    if (key !== "project") ordered[key] = value;
  }
  ordered.project = project;
  return toIndentedJson(ordered, 4, extra);
}

/** The session record of a file's text, or null when it is not a JSON object. */
export function parseSession(text: string): Session | null {
  return (parseJsonObject(text) as Session | undefined) ?? null;
}
