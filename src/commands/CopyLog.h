#pragma once

#include <functional>
#include <string>

namespace tessivar::commands {

// The folder copy's records, written to the native log (target "copy_utils").
enum class CopyLogLevel { Warn, Error };

void copy_log_warn(const std::string& message);
void copy_log_error(const std::string& message);

// Tests capture the records here; an empty function restores the native log.
using CopyLogSink = std::function<void(CopyLogLevel, const std::string&)>;
void set_copy_log_sink(CopyLogSink sink);

} // namespace tessivar::commands
