import type { FileStore } from "@/lib/ports";

// Writes to one path run one after another, in call order.
const queues = new Map<string, Promise<void>>();

let tempCount = 0;

/**
 * A hidden name beside the target, in the one form the native side gives its
 * own temporary files (".tessivar-<16 hex digits>-<number>.tmp"): a package
 * leaves such files out and a later start removes those a crash left behind.
 */
function tempName(path: string): string {
  const random = crypto.getRandomValues(new Uint8Array(8));
  const hex = Array.from(random, (byte) => byte.toString(16).padStart(2, "0")).join("");
  const slash = path.lastIndexOf("/");
  return `${path.slice(0, slash + 1)}.tessivar-${hex}-${tempCount++}.tmp`;
}

async function replaceFile(files: FileStore, path: string, text: string): Promise<void> {
  // The text lands in a temporary file beside the target and is renamed over
  // it, so a crash mid-write leaves the old file or the new one, never half.
  const temp = tempName(path);
  try {
    await files.writeTextFile(temp, text);
    await files.rename(temp, path);
  } catch (error) {
    await files.remove(temp).catch(() => undefined);
    throw error;
  }
}

/** Replaces the file's content with `text`, atomically and in call order per path. */
export function writeFileAtomic(files: FileStore, path: string, text: string): Promise<void> {
  const previous = queues.get(path) ?? Promise.resolve();
  const run = previous.then(() => replaceFile(files, path, text));
  const settled = run.catch(() => undefined);
  queues.set(path, settled);
  void settled.then(() => {
    if (queues.get(path) === settled) queues.delete(path);
  });
  return run;
}

/** Resolves once every write queued so far has settled (tests, shutdown). */
export async function flushWrites(): Promise<void> {
  while (queues.size > 0) await Promise.all([...queues.values()]);
}
