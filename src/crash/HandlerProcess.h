#pragma once

#include <optional>

namespace tessivar::crash {

// The crash-handler process: the program's own executable started with a private
// flag and one end of a socket pair. It waits for a crash report, writes the
// minidump of its parent and sends it with a fatal event and the session marked
// crashed. It opens no session of its own and starts no window.
class HandlerProcess {
public:
    // When the arguments ask for the handler process, runs it and returns its
    // exit code; otherwise nothing. Call it first in main, before GTK starts.
    static std::optional<int> run_if_requested(int argc, char** argv);

    static int run(int fd);
};

} // namespace tessivar::crash
