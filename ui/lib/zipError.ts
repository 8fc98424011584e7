/** The bytes are not a ZIP archive the program can read (a RAR file, a cut-off download). */
export class ZipError extends Error {
  override name = "ZipError";
}

/** The archive's entries share their bytes: read in full it would unpack far beyond its size. */
export class ZipBombError extends ZipError {
  override name = "ZipBombError";
}
