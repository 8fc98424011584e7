#pragma once

#include "config/ApplicationContext.h"
#include "core/Error.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace tessivar::app {

inline constexpr std::size_t config_thread_stack = 8 * 1024 * 1024;

enum class ThreadOutcome { Finished, FatalError };

// Runs a job on a new thread with an 8 MiB stack and waits for it. An error when
// the thread cannot be created; FatalError when the job threw.
ErrorOr<ThreadOutcome> run_on_config_thread(const std::function<void()>& job);

// Builds the application context on the configuration thread. Any failure ends
// the process with exit code 101 after one line on standard error.
config::ApplicationContext build_context_or_exit(
    const std::function<config::ApplicationContext()>& build = config::build_application_context);

} // namespace tessivar::app
