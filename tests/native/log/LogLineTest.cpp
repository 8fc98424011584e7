/*
 * Checks the pieces a log line is built from: the time stamp, the coloured level name, the level
 * and target filters, and the escaping of control characters. Most tests walk a table of inputs
 * and expected results. Those that compare a time stamp set the time zone first, because stamps
 * are in local time.
 */
#include "log/LogLine.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::testing;

TEST(LogLine, InfoRecordHasTheExactBytes) {
    ScopedTimeZone zone("UTC");
    // The 7 milliseconds are padded to three digits, and the formatted line has no line break of
    // its own.
    auto line = log::format_log_line(utc(2026, 1, 2, 9, 5, 3, 7), log::Level::Info, "hello");
    EXPECT_EQ(line, "[2026-01-02][09:05:03.007][\x1b[92mINFO\x1b[0m][TESSIVAR] hello");
}

TEST(LogLine, TimeStampIsLocalTime) {
    // POSIX "CET-1" is one hour east of UTC: 23:30 UTC on 1 January is the 2nd locally.
    ScopedTimeZone zone("CET-1");
    EXPECT_EQ(log::format_timestamp(utc(2026, 1, 1, 23, 30, 0, 999)), "[2026-01-02][00:30:00.999]");
}

TEST(LogLine, LevelNamesAndColours) {
    struct Case {
        log::Level level;
        const char* name;
        int colour;
        // Whether level_enabled lets the level through; debug and trace have a name and a colour
        // but are not written.
        bool written;
    };
    const Case cases[] = {
        {log::Level::Error, "ERROR", 31, true},  {log::Level::Warn, "WARN", 33, true},
        {log::Level::Info, "INFO", 92, true},    {log::Level::Debug, "DEBUG", 34, false},
        {log::Level::Trace, "TRACE", 36, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(log::level_name(c.level), c.name);
        EXPECT_EQ(log::level_colour(c.level), c.colour) << c.name;
        EXPECT_EQ(log::level_enabled(c.level), c.written) << c.name;
    }
}

TEST(LogLine, TargetFilter) {
    struct Case {
        const char* target;
        bool kept;
    };
    // The near misses matter here: a shorter name, or one with a letter in front, is kept, as is
    // an empty target.
    const Case cases[] = {
        {"mdns_sd", false}, {"mdns_sd::service_daemon", false},
        {"mdns_s", true},   {"mdns", true},
        {"", true},         {"webview:tessivar://localhost/index.html", true},
        {"session", true},  {"xmdns_sd", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log::log_target_filter(c.target), c.kept) << c.target;
}

TEST(LogLine, ControlCharactersAreEscaped) {
    struct Case {
        std::string in;
        std::string out;
    };
    // A line break becomes a visible \n, so that one message cannot pass for two records, while
    // tabs stay. U+009B is escaped although it takes two bytes in UTF-8, but U+00A0, just past the
    // control range, is kept, and so is a lone lead byte. The "2J" literal is split off because
    // the 2 would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"plain text, é and ✓", "plain text, é and ✓"},
        {"tab\tstays", "tab\tstays"},
        {"line\n[2026-01-02][09:05:03.000][ERROR][TESSIVAR] forged",
         "line\\n[2026-01-02][09:05:03.000][ERROR][TESSIVAR] forged"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"carriage\rreturn", "carriage\\x0dreturn"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\u009b2J"},
        {"latin \xc2\xa0 nbsp", "latin \xc2\xa0 nbsp"},
        {"cut \xc2", "cut \xc2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log::escape_control_characters(c.in), c.out);

    ScopedTimeZone zone("UTC");
    // Only the message is escaped; the colour codes around the level name remain real escape
    // bytes.
    auto line = log::format_log_line(utc(2026, 1, 2, 9, 5, 3), log::Level::Warn, "a\x1b]0;title\x07");
    EXPECT_EQ(line, "[2026-01-02][09:05:03.000][\x1b[33mWARN\x1b[0m][TESSIVAR] a\\x1b]0;title\\x07");
}
