/*
 * Runs a callable on a thread with its own stack size and blocks until it ends, turning an
 * exception into an outcome instead of letting it escape. Building the application context rests
 * on that: the result is handed over through a captured optional, and both kinds of failure end
 * the process.
 */
#include "app/ConfigThread.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace tessivar::app {

namespace {
struct Job {
    const std::function<void()>* function;
    bool threw{false};
};
} // namespace

static void* thread_main(void* data) {
    auto* job = static_cast<Job*>(data);
    pthread_setname_np(pthread_self(), "gen-app-context");
    try {
        (*job->function)();
    } catch (...) {
        // An exception leaving a thread's start function would terminate the process, so only this
        // flag crosses back.
        job->threw = true;
    }
    return nullptr;
}

ErrorOr<ThreadOutcome> run_on_config_thread(const std::function<void()>& function) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, config_thread_stack);
    Job job{&function};
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, thread_main, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return Error(std::strerror(error));
    // The job lives in this stack frame, so the thread must have ended before the function
    // returns.
    pthread_join(thread, nullptr);
    return job.threw ? ThreadOutcome::FatalError : ThreadOutcome::Finished;
}

config::ApplicationContext build_context_or_exit(const std::function<config::ApplicationContext()>& build) {
    std::optional<config::ApplicationContext> context;
    auto outcome = run_on_config_thread([&] { context = build(); });
    if (outcome.is_error()) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                     outcome.error().message().c_str());
        std::fflush(stderr);
        _exit(101);
    }
    if (outcome.value() == ThreadOutcome::FatalError || !context) {
        std::fprintf(stderr,
                     "the generated application context failed with a fatal error during its creation\n");
        std::fflush(stderr);
        // _exit skips the exit handlers and static destructors.
        _exit(101);
    }
    return std::move(*context);
}

} // namespace tessivar::app
