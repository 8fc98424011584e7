/*
 * Turns the server's answers into deadlines on a steady clock and tests items against them.
 * update() parses the headers and hands each category to limit(), which can move a deadline later
 * but not earlier. is_limited() compares the deadlines with the caller's `now`; expired entries
 * stay in the map and simply stop matching. There is no lock here, so callers that share an object
 * between threads must serialise their calls.
 */
#include "crash/RateLimits.h"

#include <charconv>

namespace tessivar::crash {

static std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The whole trimmed text must be a non-negative number, so "60s", an empty text and "-1" all give
// nullopt. Fractions are accepted.
static std::optional<double> seconds_of(std::string_view text) {
    text = trim(text);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

void RateLimits::limit(const std::string& category, Clock::time_point until) {
    // A new category starts at the clock's epoch, so a first deadline after that replaces it.
    auto& slot = m_until[category];
    if (slot < until)
        slot = until;
}

void RateLimits::update(long status, std::optional<std::string_view> sentry_rate_limits,
                        std::optional<std::string_view> retry_after, Clock::time_point now) {
    auto later = [now](double seconds) {
        return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    // A header that is not blank settles the matter: Retry-After is not looked at, even when no
    // group could be parsed.
    if (sentry_rate_limits && !trim(*sentry_rate_limits).empty()) {
        std::string_view rest = *sentry_rate_limits;
        while (!rest.empty()) {
            auto comma = rest.find(',');
            auto group = trim(rest.substr(0, comma));
            // Moved on before the group is parsed, so that the `continue` for a bad group cannot
            // loop for ever.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            auto colon = group.find(':');
            auto seconds = seconds_of(group.substr(0, colon));
            if (!seconds)
                continue;
            auto categories = colon == std::string_view::npos ? std::string_view() : group.substr(colon + 1);
            // Drops what follows the category list. "60:error;transaction:organization" limits
            // error and transaction for 60 seconds, while "2700::organization" leaves an empty
            // list and limits everything for 2700.
            categories = categories.substr(0, categories.find(':'));
            if (trim(categories).empty()) {
                limit("", later(*seconds));
                continue;
            }
            while (!categories.empty()) {
                auto semicolon = categories.find(';');
                auto name = trim(categories.substr(0, semicolon));
                categories = semicolon == std::string_view::npos ? std::string_view()
                                                                 : categories.substr(semicolon + 1);
                if (!name.empty())
                    limit(std::string(name), later(*seconds));
            }
        }
        return;
    }
    if (status == 429) {
        // A Retry-After given as a date does not parse as a number, so it gets the 60 seconds too.
        auto seconds = retry_after ? seconds_of(*retry_after) : std::nullopt;
        limit("", later(seconds.value_or(60.0)));
    }
}

bool RateLimits::is_limited(std::string_view category, Clock::time_point now) const {
    // The entry for everything is tried first, then the category's own. At the exact deadline
    // sending is allowed again.
    for (std::string_view name : {std::string_view(), category}) {
        auto it = m_until.find(name);
        if (it != m_until.end() && now < it->second)
            return true;
    }
    return false;
}

} // namespace tessivar::crash
