#pragma once

#include "core/Json.h"

namespace tessivar::crash {

// The "os" and "device" contexts of an event. Neither carries the host name nor
// any machine identifier.
Json os_context();
Json device_context();

} // namespace tessivar::crash
