// An archive source as the native side reads it in place: the page holds the
// central directory's names and only the few texts the analysis and the part
// readers ask for, never the archive itself.
import { listArchive, readArchiveTexts, type CommandInvoker } from "@/ipc/archive";
import { invoke } from "@/ipc/core";
import { ZipBombError, ZipError } from "@/lib/zipError";

const viaShell: CommandInvoker = (command, args) => invoke(command, args);

export class NativeArchive {
  private readonly nameSet: ReadonlySet<string>;
  /** Texts already handed over; null for a name the archive could not give. */
  private readonly texts = new Map<string, string | null>();

  private constructor(
    /** The archive's file on disk. */
    readonly path: string,
    private readonly entryNames: readonly string[],
    private readonly call: CommandInvoker,
  ) {
    this.nameSet = new Set(entryNames);
  }

  /** Reads the central directory; rejects with `ZipError` when the file is no archive the program reads. */
  static async open(path: string, call: CommandInvoker = viaShell): Promise<NativeArchive> {
    let names: string[];
    try {
      ({ names } = await listArchive(path, call));
    } catch (cause) {
      const message = cause instanceof Error ? cause.message : String(cause);
      // The native reader refuses entries that share their data before anything is inflated.
      if (message.includes("overlapping entries")) throw new ZipBombError(message, { cause });
      throw new ZipError(message, { cause });
    }
    return new NativeArchive(path, names, call);
  }

  /** Every entry name in the archive's own order, folder entries ("a/") included. */
  get names(): readonly string[] {
    return this.entryNames;
  }

  has(name: string): boolean {
    return this.nameSet.has(name);
  }

  /** Fetches the texts of these entries in one call, so later reads cost nothing. */
  async preload(names: Iterable<string>): Promise<void> {
    const wanted = [...new Set(names)].filter((name) => this.has(name) && !this.texts.has(name));
    if (wanted.length === 0) return;
    const texts = await readArchiveTexts(this.path, wanted, this.call);
    for (const name of wanted) this.texts.set(name, texts[name] ?? null);
  }

  /**
   * Of each named entry, only the lines that contain one of `needles`, in one
   * answer and not kept; null for a name the archive could not give.
   */
  async readLines(names: readonly string[], needles: readonly string[]): Promise<Map<string, string | null>> {
    const wanted = [...new Set(names)].filter((name) => this.has(name));
    const texts = wanted.length === 0 ? {} : await readArchiveTexts(this.path, wanted, this.call, needles);
    return new Map(names.map((name) => [name, texts[name] ?? null]));
  }

  /**
   * The entry's content as UTF-8 text (a leading byte-order mark dropped), or
   * null when there is none. With `keep: false` a text not handed over yet is
   * fetched alone and not kept: a language file is read once, and thirty of
   * them kept, or fetched in one answer, would hold the page's memory and its
   * thread for nothing.
   */
  async readText(name: string, { keep = true }: { keep?: boolean } = {}): Promise<string | null> {
    if (!this.has(name)) return null;
    if (!keep && !this.texts.has(name)) {
      const texts = await readArchiveTexts(this.path, [name], this.call);
      return texts[name]?.replace(/^\uFEFF/, "") ?? null;
    }
    await this.preload([name]);
    return this.texts.get(name)?.replace(/^\uFEFF/, "") ?? null;
  }
}
