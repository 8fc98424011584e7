#pragma once

#include "core/FileDescriptor.h"

#include <gio/gio.h>

namespace tessivar::schemes {

// A GInputStream over an open file, which it owns and closes. It
// offers only blocking reads, so GIO runs every asynchronous read of it on its
// worker threads: WebKit streams a large stored file without the main loop
// ever waiting on the disk.
GInputStream* file_stream_new(FileDescriptor file);

} // namespace tessivar::schemes
