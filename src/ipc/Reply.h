#pragma once

#include "core/Json.h"

#include <string>
#include <variant>

namespace tessivar::ipc {

// What a call answers: a JSON value, raw bytes (file contents), or an error text.
struct Rejection {
    std::string message;
};

using Reply = std::variant<Json, Bytes, Rejection>;

} // namespace tessivar::ipc
