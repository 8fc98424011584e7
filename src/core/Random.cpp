#include "core/Random.h"

#include "core/FileDescriptor.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

namespace tessivar {

ErrorOr<void> fill_random(std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Reads of up to 256 bytes are never cut short once the pool is ready; longer ones can be.
        ssize_t got = retry_interrupted([&] { return ::getrandom(bytes.data(), bytes.size(), 0); });
        if (got < 0)
            return Error::from_errno("cannot read the system's random source", errno);
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
    return {};
}

ErrorOr<std::string> random_hex(std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::uint8_t> bytes(count);
    TRY(fill_random(bytes));
    std::string text;
    text.reserve(count * 2);
    for (auto byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

} // namespace tessivar
