#pragma once

#include <functional>
#include <string>

namespace tessivar::commands {

// The folder copy's records for the native log. Until the log facade is wired
// in, they go to standard output (where the native log also writes) in the
// log's level form; the integrator points these two at the facade.
enum class CopyLogLevel { Warn, Error };

void copy_log_warn(const std::string& message);
void copy_log_error(const std::string& message);

// Tests capture the records here; an empty function restores standard output.
using CopyLogSink = std::function<void(CopyLogLevel, const std::string&)>;
void set_copy_log_sink(CopyLogSink sink);

} // namespace tessivar::commands
