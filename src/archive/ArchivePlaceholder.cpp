// Replaced by the archive code.
