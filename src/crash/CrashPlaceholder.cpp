// Replaced by the crash-reporting code.
