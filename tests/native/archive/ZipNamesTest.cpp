/*
 * Table-driven checks of entry name rules and of the conversion from Unix time to DOS date and
 * time. Names are tested for staying inside a target folder, for strict UTF-8 and for decoding
 * from code page 437. The tables stream the failing input into the message, since one assertion
 * line serves every row.
 */
#include "archive/ZipNames.h"
#include "archive/DosTime.h"

#include <gtest/gtest.h>

using namespace tessivar::archive;

namespace {

TEST(ZipNames, ContainedEntryNames) {
    struct Case {
        std::string_view name;
        bool contained;
    };
    // A name is refused for a whole ".." component after either kind of slash, for a leading slash
    // or for a NUL byte. "a/.." fails although it resolves to the folder itself, while "a/..b/c.."
    // passes because its dots are only part of longer names.
    const Case cases[] = {
        {"a/b.txt", true},
        {"", true},
        {"a/..b/c..", true},
        {"...", true},
        {"./a", true},
        {"a//b", true},
        {"C:/x", true},
        {"../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"..", false},
        {"/etc/passwd", false},
        {"\\evil", false},
        {"a\\..\\x", false},
        {"..\\x", false},
        {"a/b\\..", false},
        {std::string_view("a\0b", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_contained_entry_name(c.name), c.contained) << c.name;
}

TEST(ZipNames, StrictUtf8) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain.txt", true},
        {"résumé", true},
        {"テスト", true},
        {"\xf0\x9f\x98\x80", true},  // U+1F600
        {"\xc0\xaf", false},         // overlong "/"
        {"\xe0\x80\xaf", false},     // overlong "/"
        {"\xed\xa0\x80", false},     // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"\xe2\x82", false},         // cut short
        {"caf\x82", false},          // code page 437
        {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << ::testing::PrintToString(std::string(c.text));
}

TEST(ZipNames, DecodesCodePage437) {
    EXPECT_EQ(cp437_to_utf8("\x80\x9b\xe1\xff"), "Ç¢ß\u00a0");
    EXPECT_EQ(cp437_to_utf8("\xb3\xc4\xdb"), "│─█");
    EXPECT_EQ(decode_entry_name("plain/name.txt"), "plain/name.txt");
    EXPECT_EQ(decode_entry_name("naïve"), "naïve");
    // A lone 0x8b cannot start a UTF-8 sequence, so the name falls back to code page 437, where
    // that byte is ï. The line above is valid UTF-8 and stays as it is.
    EXPECT_EQ(decode_entry_name("na\x8bve"), "naïve");
}

TEST(DosTime, OutsideItsRangeBecomes1980) {
    DosTime earliest;
    // The values are the Unix epoch, the last second of 1979 and the first of 2108. The year field
    // has seven bits counted from 1980, so 2107 is the last year it holds.
    for (std::time_t t : {std::time_t{0}, std::time_t{315532799}, std::time_t{4354819200}}) {
        DosTime converted = DosTime::from_unix_utc(t);
        EXPECT_EQ(converted.date, earliest.date) << t;
        EXPECT_EQ(converted.time, 0) << t;
    }
    DosTime first = DosTime::from_unix_utc(315532800); // 1980-01-01 00:00:00
    EXPECT_EQ(first.date, (1 << 5) | 1);
    // 59 seconds halve to 29, the remainder being dropped.
    DosTime odd = DosTime::from_unix_utc(315532800 + 59); // seconds in two-second steps
    EXPECT_EQ(odd.time, 29);
}

} // namespace
