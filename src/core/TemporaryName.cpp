/*
 * Makes names for temporary files and recognises them again. temporary_name() spells the form out
 * in its own format string while is_temporary_name() tests `prefix` and `suffix`, so the two must
 * change together.
 */
#include "core/TemporaryName.h"

#include "core/Random.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace tessivar {

static constexpr std::string_view prefix = ".tessivar-";
static constexpr std::string_view suffix = ".tmp";

std::string temporary_name() {
    static std::atomic<unsigned> counter{0};
    std::array<std::uint8_t, 8> bytes{};
    std::uint64_t random = 0;
    if (fill_random(bytes).is_error()) {
        // The name only has to be unlikely to repeat; O_EXCL catches the rest.
        random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<std::uint64_t>(::getpid()) << 40);
    } else {
        for (auto byte : bytes)
            random = random << 8 | byte;
    }
    char name[64];
    // Zero padding keeps the digits at exactly 16, which the check relies on; the counter
    // separates names within the process even if the random part repeats.
    std::snprintf(name, sizeof name, ".tessivar-%016llx-%u.tmp", static_cast<unsigned long long>(random),
                  counter.fetch_add(1));
    return name;
}

static bool all_of(std::string_view text, bool (*test)(char)) {
    // std::all_of is true for an empty range, so a name lacking its number needs the explicit
    // test.
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

static bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

static bool is_base36(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z');
}

bool is_temporary_name(std::string_view name) {
    if (!name.ends_with(suffix))
        return false;
    name.remove_suffix(suffix.size());
    if (name.starts_with(prefix)) {
        name.remove_prefix(prefix.size());
        auto dash = name.find('-');
        // Without its prefix, "00000000000000ff-3" has its dash at index 16 and its number from
        // 17; a missing dash gives npos and fails.
        return dash == 16 && all_of(name.substr(0, 16), is_hex) && all_of(name.substr(17), is_digit);
    }
    // Earlier builds of the page named them after their target: "project.json.lz9x8y7w6v.tmp".
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    auto stamp = name.substr(dot + 1);
    return stamp.size() >= 9 && stamp.size() <= 16 && all_of(stamp, is_base36);
}

} // namespace tessivar
