#pragma once

namespace tessivar::shell {

// The page side of the bridge, injected at document start into the app's own
// top frame only. It carries calls over the ipc scheme and delivers events.
extern const char* const bridge_script;

} // namespace tessivar::shell
