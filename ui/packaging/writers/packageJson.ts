import { toIndentedJson } from "@/lib/serialize";

/**
 * The text of a JSON file of the package: 4-space indentation, members in
 * insertion order, absent members left out, non-ASCII kept as it is, NaN as
 * null and no line end after the closing bracket.
 */
export function toPackageJson(value: unknown): string {
  return toIndentedJson(value, 4);
}
