/*
 * Turns a record into the single line of text that is logged, and decides by level and target
 * which records are kept. The line is built from a local time stamp, the coloured level name and
 * the escaped message. The functions share no state of their own, so each result depends on the
 * arguments and the local time zone.
 */
#include "log/LogLine.h"

#include <cstdio>
#include <ctime>

namespace tessivar::log {

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    }
    return "INFO";
}

int level_colour(Level level) {
    switch (level) {
    case Level::Error:
        return 31;
    case Level::Warn:
        return 33;
    case Level::Info:
        return 92;
    case Level::Debug:
        return 34;
    case Level::Trace:
        return 36;
    }
    return 0;
}

bool level_enabled(Level level) {
    // Works because the numbers of the levels grow with their severity.
    return static_cast<int>(level) >= static_cast<int>(Level::Info);
}

bool log_target_filter(std::string_view target) {
    return !target.starts_with(filtered_target_prefix);
}

std::string format_timestamp(TimePoint moment) {
    using namespace std::chrono;
    auto since_epoch = moment.time_since_epoch();
    // floor() rounds down for times before 1970 too, which keeps the milliseconds in 0 to 999:
    // -0.25 s becomes second -1 and 750 ms.
    auto seconds = floor<std::chrono::seconds>(since_epoch);
    auto millis = duration_cast<milliseconds>(since_epoch - seconds).count();
    std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&whole, &local);
    char text[96];
    std::snprintf(text, sizeof text, "[%04d-%02d-%02d][%02d:%02d:%02d.%03d]", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string escape_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass, so multi-byte UTF-8 text stays intact; 0xc2 is held back
        // because it may lead a C1 control.
        if (c == '\t' || (c >= 0x20 && c != 0x7f && c != 0xc2)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A line break would start what reads as a record of its own.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == 0xc2) {
            // U+0080..U+009F: C1 controls, CSI (U+009B) among them.
            auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            if (next >= 0x80 && next <= 0x9f) {
                out += "\\u00";
                out.push_back(hex[next >> 4]);
                out.push_back(hex[next & 0xf]);
                ++i;
            } else {
                out.push_back(static_cast<char>(c));
            }
            continue;
        }
        // An escape byte, 0x1b, comes out as the four characters "\x1b".
        out += "\\x";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xf]);
    }
    return out;
}

std::string format_log_line(TimePoint moment, Level level, std::string_view message) {
    std::string line = format_timestamp(moment);
    // The colour sequences are added raw, so only the message may go through the escaping.
    line += "[\x1b[";
    line += std::to_string(level_colour(level));
    line += 'm';
    line += level_name(level);
    line += "\x1b[0m][TESSIVAR] ";
    line += escape_control_characters(message);
    return line;
}

} // namespace tessivar::log
