// Test fixture: an in-memory archive of the given entries, in their order.
import { buildZip, ZipArchive } from "@/lib/zip";

export function archiveOf(entries: Record<string, string | Uint8Array>): ZipArchive {
  return ZipArchive.open(buildZip(Object.entries(entries).map(([name, data]) => ({ name, data }))));
}
