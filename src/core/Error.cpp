#include "core/Error.h"

#include <cstring>

namespace tessivar {

Error Error::from_errno(std::string_view context, int code) {
    std::string text(context);
    text += ": ";
    text += std::strerror(code);
    return Error(std::move(text));
}

} // namespace tessivar
