#pragma once

#include "platform/DeviceFacts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessivar::commands {

// Receives each "[Analytics]" progress line, without its line break.
using ProgressLine = std::function<void(std::string_view line)>;

// A stable identifier of this computer, one of:
//   "hw-"  + a UUID-shaped value derived from the machine id with an application key,
//   "sys-" + the hash of the joined system facts (1 to 16 lower-case hex digits),
//   "gen-" + a new random version-4 UUID when no fact is available.
// Never fails. Progress goes to standard output.
std::string get_device_unique_id();
std::string get_device_unique_id(const platform::DeviceFacts& facts, const ProgressLine& progress);

// "hw-" followed by the application's own UUID-shaped value of a machine id: the
// id itself is never shown, sent or derivable from it.
std::string hardware_id(std::string_view machine_id);

// SipHash with c compression and d finalisation rounds over the bytes.
std::uint64_t sip_hash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                       int d_rounds);

// The "sys-" form of the joined facts: SipHash-1-3 with zero keys over the text and
// one 0xFF byte, in lower-case hex without leading zeros. Identifiers already handed
// out depend on exactly this, so it must not change.
std::string system_id(std::string_view joined_facts);

// A name in its quoted debug form: in double quotes, with \" \\ \t \r \n \0, \u{..}
// for combining marks and other unprintable characters and \xNN for bytes that are
// not UTF-8.
std::string quoted_name(std::string_view bytes);

} // namespace tessivar::commands
