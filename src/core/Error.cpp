/*
 * Builds an Error reading "context: reason" and keeps the errno value for callers.
 */
#include "core/Error.h"

#include <cstring>

namespace tessivar {

Error Error::from_errno(std::string_view context, int code) {
    std::string text(context);
    text += ": ";
    text += std::strerror(code);
    Error error(std::move(text));
    error.m_code = code;
    return error;
}

} // namespace tessivar
