// Page side of import_analysis.mjs, bundled for the running program's page:
// the import's analysis of a folder or an archive exactly as the import dialog
// runs it, timed, with the longest gap between animation frames meanwhile.
import { analyzePackFile } from "@/import/analysis/analyzePackFile";
import { readDirRecursive } from "@/import/helpers";
import { NativeArchive } from "@/import/nativeArchive";
import type { ImportSource } from "@/import/types";

export interface AnalysisRun {
  ms: number;
  longestFrameGapMs: number;
  /** The longest frame gap while the listing was read, before the analysis proper. */
  listingFrameGapMs: number;
  entries: number;
  texturePack: boolean;
}

export async function analyse(path: string, isFolder: boolean): Promise<AnalysisRun> {
  let longest = 0;
  let last = performance.now();
  let watching = true;
  // A gap that began before the listing was in counts as the listing's.
  let listedAt = Infinity;
  let listingFrameGapMs = 0;
  const frame = (now: number) => {
    longest = Math.max(longest, now - last);
    if (last < listedAt) listingFrameGapMs = Math.max(listingFrameGapMs, now - last);
    last = now;
    if (watching) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // One frame first, so the watch runs before the work starts.
  await new Promise((resolve) => requestAnimationFrame(resolve));
  const started = performance.now();
  const source: ImportSource = isFolder
    ? { isFolder: true, folder: await readDirRecursive(path), folderPath: path }
    : { isFolder: false, archive: await NativeArchive.open(path), filePath: path };
  listedAt = performance.now();
  const { packAnalysis } = await analyzePackFile(source, "NORMAL", { storeAnalysis: () => undefined });
  const ms = performance.now() - started;
  await new Promise((resolve) => requestAnimationFrame(resolve));
  watching = false;
  const entries = source.isFolder ? source.folder.length : source.archive.names.length;
  return {
    ms,
    longestFrameGapMs: longest,
    listingFrameGapMs,
    entries,
    texturePack: packAnalysis.isTexturePack,
  };
}
