#pragma once

#include "core/Error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessivar {

// Fills `bytes` from the kernel's random source, for values nobody may guess.
// Errors: the system's reason when the source cannot be read.
ErrorOr<void> fill_random(std::span<std::uint8_t> bytes);

// `count` random bytes from the kernel's source as lowercase hexadecimal digits.
ErrorOr<std::string> random_hex(std::size_t count);

} // namespace tessivar
