#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessivar::crash {

// What the report server said about sending more: per category, the time before
// which items of that category are not sent.
class RateLimits {
public:
    using Clock = std::chrono::steady_clock;

    // Reads X-Sentry-Rate-Limits first; without it a 429 answer uses Retry-After
    // (seconds), and 60 seconds when that is missing too.
    void update(long status, std::optional<std::string_view> sentry_rate_limits,
                std::optional<std::string_view> retry_after, Clock::time_point now);

    bool is_limited(std::string_view category, Clock::time_point now) const;

private:
    void limit(const std::string& category, Clock::time_point until);

    // "" stands for every category.
    std::map<std::string, Clock::time_point, std::less<>> m_until;
};

} // namespace tessivar::crash
