/** The bytes are not a ZIP archive the program can read (a RAR file, a cut-off download). */
export class ZipError extends Error {
  override name = "ZipError";
}
