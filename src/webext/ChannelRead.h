#pragma once

#include "webext/PageCall.h"

#include <memory>

namespace tessivar::webext {

// Reads the whole file the call names into a new Uint8Array of the page's own
// and resolves the call with it: the program opens the file after its checks,
// and threads read it straight into the array.
void channel_read(std::unique_ptr<PageCall> call);

} // namespace tessivar::webext
