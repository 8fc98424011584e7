#pragma once

#include "ipc/Plugin.h"

namespace tessivar::plugins {

// "log": records from the page, written to the native log under the target
// "webview:" + the page's location.
//
// Command "log", arguments:
//   level    integer, 1 Trace, 2 Debug, 3 Info, 4 Warn, 5 Error
//   message  string
//   location string, optional: where in the page the record comes from
// Rejects an unknown level or a missing or ill-typed message; answers null.
class LogPlugin final : public ipc::Plugin {
public:
    LogPlugin();
};

} // namespace tessivar::plugins
