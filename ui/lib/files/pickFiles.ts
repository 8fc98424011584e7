import { open } from "@/ipc/dialog";
import { readFile } from "@/ipc/fs";
import { LogManager } from "@/lib/log/LogManager";

const TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  psd: "image/vnd.adobe.photoshop",
};

/** The MIME type a browser gives a picked file of this name; empty when unknown. */
export function fileTypeOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot === -1 ? "" : (TYPES[name.slice(dot + 1).toLowerCase()] ?? "");
}

function nameOf(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

export interface PickFilesOptions {
  /** Extensions without the dot; none offers every file. */
  extensions?: string[];
  multiple?: boolean;
  /** Label of the extension filter, in the user's language. */
  filterName?: string;
}

/**
 * Lets the user pick files in the native open dialog and reads them into
 * memory, named and typed as a file input would give them. A cancelled dialog
 * gives no files; a file that cannot be read is logged and left out.
 */
export async function pickFiles(options: PickFilesOptions = {}): Promise<File[]> {
  const { extensions, multiple = false, filterName = "" } = options;
  const answer = await open({
    multiple,
    filters: extensions?.length ? [{ name: filterName, extensions }] : undefined,
  });
  const paths = answer === null ? [] : Array.isArray(answer) ? answer : [answer];
  const files: File[] = [];
  for (const path of paths) {
    try {
      const bytes = await readFile(path);
      const name = nameOf(path);
      files.push(new File([bytes as BlobPart], name, { type: fileTypeOf(name) }));
    } catch (error) {
      void LogManager.error("[files] [pickFiles] → Could not read the picked file", path, error);
    }
  }
  return files;
}
