// A small program for the crash tests: starts crash reporting the way the
// application does, with the DSN and spool folder given on its command line,
// then ends the way the test asks.
//
//   crash_test_app <dsn> <spool folder> segv|abort|terminate|glib-error|fatal-stop|exit|exit-call

#include "crash/Client.h"
#include "crash/HandlerProcess.h"
#include "crash/Reporting.h"

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

using namespace tessivar;

// The address is read from a volatile object, so no optimiser can know it and
// drop the store or reason about the bounds of what it points at.
static volatile std::uintptr_t unmapped_address = 8;

// Kept out of line so that the crashing frame has a name of its own.
__attribute__((noinline, no_sanitize("address", "undefined"))) static void crash_here() {
    auto* nowhere = reinterpret_cast<volatile int*>(unmapped_address);
    *nowhere = 1;
}

int main(int argc, char** argv) {
    if (auto code = crash::HandlerProcess::run_if_requested(argc, argv))
        return *code;
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_test_app <dsn> <spool folder> <mode>\n");
        return 2;
    }
    auto& reporting = crash::Reporting::start({argv[1], argv[2]});
    std::printf("handler=%d\n", reporting.has_crash_handler() ? 1 : 0);
    std::fflush(stdout);
    crash::Client::current()->add_breadcrumb({{"category", "test"}, {"message", "before the end"}});

    std::string mode = argv[3];
    // The session start is on the server before anything ends, so that the test
    // sees the whole session whatever the machine's load.
    crash::Client::current()->flush(std::chrono::seconds(5));
    if (mode == "segv") {
        // Threads that are merely waiting, to be listed beside the crashed one.
        std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
        std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        crash_here();
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "terminate") {
        std::thread([] { throw std::runtime_error("the test asked for it"); }).join();
    } else if (mode == "glib-error") {
        g_log("TestDomain", G_LOG_LEVEL_ERROR, "%s", "glib says no");
    } else if (mode == "fatal-stop") {
        reporting.fatal_stop("Failed to setup app: error encountered during setup hook: test");
        _exit(101);
    } else if (mode == "exit") {
        reporting.release();
        return 0;
    } else if (mode == "exit-call") {
        std::exit(0);
    }
    return 3;
}
