#pragma once

#include "webext/PageCall.h"

#include <memory>

namespace tessivar::webext {

// Writes `data`, which must be a Uint8Array, to the file the call names: into a
// file the program opens beside it, which replaces it once the program is told
// that every byte is in, and is abandoned on a failure.
void channel_write(std::unique_ptr<PageCall> call, JSCValue* data);

} // namespace tessivar::webext
