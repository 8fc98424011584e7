/*
 * Checks how a device identifier is derived, from the keyed hash up to the choice between its
 * three forms. The pure functions are compared with fixed values. The other tests write imitation
 * system files below a temporary root, let DeviceFacts read them from there, and compare the
 * identifier and the lines reported on the way. A machine id gives the "hw-" form, other system
 * facts give "sys-", and with neither a random "gen-" value is made.
 */
#include "commands/DeviceId.h"
#include "platform/DeviceFacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace tessivar;
namespace fs = std::filesystem;

namespace {

// A fake system root: the files the facts are read from, written by each test.
class FakeRoot : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "device-id-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a modifiable buffer, and pattern
        // holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    void put(const std::string& absolute, const std::string& content) {
        // The leading "/" has to go: joining a path with an absolute one discards the left side,
        // and the write would hit the real system file instead of the one below m_root.
        auto path = m_root / fs::path(absolute).relative_path();
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before any fact is read. A second put() on the same path replaces the file.
        std::ofstream(path, std::ios::binary) << content;
    }

    // Every fact present, no machine id.
    void put_all_system_facts() {
        put("/proc/cpuinfo", "processor\t: 0\nvendor_id\t: Fake\nmodel name\t: Brand X\n\n"
                             "processor\t: 1\nmodel name\t: Other Brand\n\n");
        put("/etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n");
        put("/proc/self/mounts", "sysfs /sys sysfs rw 0 0\n/dev/vda1 / ext4 rw,relatime 0 0\n");
        put("/sys/class/dmi/id/product_serial", "SER123\n");
        put("/sys/class/dmi/id/product_uuid", "4C4C4544-0042\n");
    }

    // Builds a new object on each call, so files changed by put() in between are not hidden by
    // anything an earlier object may hold.
    platform::DeviceFacts facts() const { return platform::DeviceFacts(m_root); }

    // Appends to lines without clearing it, so a test that runs twice either clears it in between
    // or counts the lines of both runs.
    std::string run(std::vector<std::string>& lines) const {
        return commands::get_device_unique_id(facts(),
                                              [&](std::string_view line) { lines.emplace_back(line); });
    }

    fs::path m_root;
};

// Uses the same function as the code under test, so it checks which text gets hashed; the hash
// itself is pinned by fixed values elsewhere.
std::string hash_of(std::string_view text) {
    return commands::system_id(text);
}

} // namespace

// Reference values from an independent implementation of the SipHash paper's
// algorithm; the 2-4 ones are the paper's own vectors (key 00..0f, message 00..n-1).
TEST(SipHash, MatchesReferenceVectors) {
    std::string key_message;
    struct Case {
        std::size_t length;
        std::uint64_t sip24;
        std::uint64_t sip13;
    };
    // The lengths lie around the 8-byte word of the algorithm: 7, 15 and 63 leave a partly filled
    // last word, while 8 and 16 end exactly on one.
    const Case cases[] = {
        {0, 0x726fdb47dd0e0e31ULL, 0xabac0158050fc4dcULL},
        {1, 0x74f839c593dc67fdULL, 0xc9f49bf37d57ca93ULL},
        {7, 0xab0200f58b01d137ULL, 0xd3927d989bb11140ULL},
        {8, 0x93f5f5799a932462ULL, 0x369095118d299a8eULL},
        {15, 0xa129ca6149be45e5ULL, 0xd320d86d2a519956ULL},
        {16, 0x3f2acc7f57c29bdbULL, 0xcc4fdd1a7d908b66ULL},
        {63, 0x958a324ceb064572ULL, 0x9d199062b7bbb3a8ULL},
    };
    // The key bytes 00 to 0f are read as two little-endian words, so byte 00 ends up lowest in k0
    // and byte 08 lowest in k1.
    const std::uint64_t k0 = 0x0706050403020100ULL;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
    for (const auto& c : cases) {
        std::string message;
        for (std::size_t i = 0; i < c.length; ++i)
            message += static_cast<char>(i);
        // The last two arguments are the rounds per message word and the closing rounds.
        EXPECT_EQ(commands::sip_hash(message, k0, k1, 2, 4), c.sip24) << "length " << c.length;
        EXPECT_EQ(commands::sip_hash(message, k0, k1, 1, 3), c.sip13) << "length " << c.length;
    }
}

TEST(SystemId, IsSipHash13OfTheTextAndFFInHexWithoutLeadingZeros) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "sys-30406ea523c53def"},
        {"a", "sys-719b50b9a4f0e9f3"},
        {"abcdefg", "sys-2295ef44bd078ae9"}, // text and 0xFF fill one word exactly
        {"cpu-Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz|12|\"/dev/nvme0n1p2\"", "sys-5a83d050e751d657"},
        {"cpu-Test CPU|15", "sys-fe1b5c82799134"}, // top byte zero: 14 digits
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(commands::system_id(text), expected) << text;
    // A padded number would start with 0 and fail this pattern, which demands a nonzero first
    // digit and allows at most 16 in total.
    EXPECT_TRUE(
        std::regex_match(commands::system_id("cpu-Test CPU|15"), std::regex("sys-[1-9a-f][0-9a-f]{0,15}")));
}

TEST(QuotedName, EscapesLikeADebugString) {
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/sda1", R"("/dev/sda1")"},
        {"a\"b\\c'd", R"("a\"b\\c'd")"},
        {std::string("t\tr\rn\nz\0e", 9), R"("t\tr\rn\nz\0e")"},
        {"caf\xc3\xa9 \xf0\x9f\x92\xbe", "\"caf\xc3\xa9 \xf0\x9f\x92\xbe\""}, // printable non-ASCII stays
        {"e\xcc\x81", R"("e\u{301}")"},                                       // combining acute accent
        {"a\xc2\xa0"
         "b\x01\x7f",
         R"("a\u{a0}b\u{1}\u{7f}")"}, // no-break space, controls
        {"\xff\xfe"
         "ok\xe2\x82",
         R"("\xFF\xFEok\xE2\x82")"}, // not UTF-8, cut sequence
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(commands::quoted_name(name), expected);
}

TEST(HardwareId, IsAStableKeyedValueThatHidesTheMachineId) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    auto hw = commands::hardware_id(id);
    // Pinned: identifiers already handed out must never change.
    EXPECT_EQ(hw, "hw-246fe81b-cf14-43c1-a0b0-81dfe751ab26");
    EXPECT_EQ(commands::hardware_id(id), hw);
    EXPECT_EQ(commands::hardware_id("fedcba9876543210fedcba9876543210"),
              "hw-b87e0a25-c070-44c1-9cf4-36573f1344f8");

    // Hyphens could cut a copied stretch of the machine id into pieces too short to find, so they
    // are removed before the search.
    std::string without_hyphens = hw;
    std::erase(without_hyphens, '-');
    // Looks for 8-character pieces at every fourth position, 0 to 24 for this id. Any copied
    // stretch of 11 or more characters contains at least one of them.
    for (std::size_t at = 0; at + 8 <= id.size(); at += 4)
        EXPECT_EQ(without_hyphens.find(id.substr(at, 8)), std::string::npos) << "piece at " << at;
}

TEST_F(FakeRoot, MachineIdGivesTheHardwareForm) {
    // Mixed case and the line break make no difference: the result equals that of the lowercase
    // id. The other facts are present too, but the two reported lines show that they are not
    // consulted.
    put("/etc/machine-id", "0123456789ABCDEF0123456789abcdef\n");
    put_all_system_facts();
    std::vector<std::string> lines;
    auto result = run(lines);
    EXPECT_EQ(result, "hw-246fe81b-cf14-43c1-a0b0-81dfe751ab26");
    EXPECT_EQ(lines, (std::vector<std::string>{"[Analytics] Starting device ID generation process",
                                               "[Analytics] Successfully generated hardware ID: " + result}));
}

TEST_F(FakeRoot, MachineIdFromDbusWhenEtcHasNone) {
    put("/var/lib/dbus/machine-id", "0123456789abcdef0123456789abcdef\n");
    std::vector<std::string> lines;
    EXPECT_EQ(run(lines), "hw-246fe81b-cf14-43c1-a0b0-81dfe751ab26");
}

TEST_F(FakeRoot, WithoutMachineIdEverySystemFactIsHashed) {
    put_all_system_facts();
    std::vector<std::string> lines;
    auto result = run(lines);
    // Facts are joined by "|" in a fixed order, and the quotes around the disk name are part of
    // the hashed text. Changing either would change identifiers.
    const std::string joined = "cpu-Brand X|12|\"/dev/vda1\"|mac-serial-SER123|mac-uuid-4C4C4544-0042";
    EXPECT_EQ(result, "sys-f8fbd7ec70930c58");
    // Only the first three facts are announced.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "[Analytics] Starting device ID generation process",
                  "[Analytics] Error getting machine-uid: cannot read /etc/machine-id: No such file or "
                  "directory, trying alternative methods",
                  "[Analytics] Trying system info strategy",
                  "[Analytics] Adding CPU info: cpu-Brand X",
                  "[Analytics] Adding OS info: 12",
                  "[Analytics] Adding disk info: \"/dev/vda1\"",
                  "[Analytics] Combined system info: " + joined,
                  "[Analytics] Generated system-based device ID: sys-f8fbd7ec70930c58",
              }));

    // The same facts give the same identifier; a new system version a new one.
    lines.clear();
    EXPECT_EQ(run(lines), result);
    put("/etc/os-release", "VERSION_ID=13\n");
    lines.clear();
    EXPECT_EQ(run(lines), "sys-336514a16a9035cd");
}

TEST_F(FakeRoot, AnUnsetMachineIdFallsBackToSystemFacts) {
    for (std::string content :
         {"uninitialized\n", "\n", "0123456789abcdef\n", "0123456789abcdef0123456789abcdeg\n"}) {
        put("/etc/machine-id", content);
        put("/proc/self/mounts", "/dev/vda1 / ext4 rw 0 0\n");
        std::vector<std::string> lines;
        auto result = run(lines);
        // The disk is the only fact present, so its quoted name is hashed alone, with no
        // separators for the missing ones.
        EXPECT_EQ(result, hash_of("\"/dev/vda1\"")) << content;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], "[Analytics] Error getting machine-uid: No valid machine id in /etc/machine-id., "
                            "trying alternative methods");
    }
}

TEST_F(FakeRoot, WithNoFactsARandomIdIsMadeEachTime) {
    std::vector<std::string> lines;
    auto first = run(lines);
    auto second = run(lines);
    // This is the shape of a version 4 UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    const std::regex shape("gen-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_TRUE(std::regex_match(second, shape)) << second;
    EXPECT_NE(first, second);
    // Five lines per run, ten for both; the indices checked next belong to the first run.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2], "[Analytics] Trying system info strategy");
    EXPECT_EQ(lines[3], "[Analytics] All strategies failed, generating random UUID as last resort");
    EXPECT_EQ(lines[4], "[Analytics] Generated fallback device ID: " + first);
}

TEST_F(FakeRoot, ReadsEachFactFromItsLinuxSource) {
    // A processor without a brand still counts; the first block is the one read.
    put("/proc/cpuinfo", "processor : 0\nBogoMIPS : 50.00\n\nprocessor : 1\nmodel name : Late\n");
    // An empty string means a processor without a brand, nullopt means that no processor was
    // listed at all.
    EXPECT_EQ(facts().cpu_brand(), "");
    put("/proc/cpuinfo", "Hardware : none\n");
    EXPECT_EQ(facts().cpu_brand(), std::nullopt);

    // The vendor's copy is read when /etc has none; quoting follows the file's shell-like rules.
    put("/usr/lib/os-release", "VERSION_ID='24.04'\n");
    EXPECT_EQ(facts().os_version(), "24.04");
    put("/etc/os-release", "NAME=Arch\n");
    // Once /etc/os-release exists it decides alone: the vendor's copy still holds 24.04 but is not
    // used to fill the gap.
    EXPECT_EQ(facts().os_version(), std::nullopt);
    put("/etc/os-release", "VERSION_ID=\"1\\\"2\"\n");
    EXPECT_EQ(facts().os_version(), "1\"2");

    // The mount in use at "/" is the last one; octal escapes are decoded.
    put("/proc/self/mounts",
        "/dev/sda1 / ext4 rw 0 0\n/dev/my\\040disk / ext4 rw 0 0\n/dev/sdb1 /home ext4 rw 0 0\n");
    // Fields in this file are separated by spaces, so a space inside a name is written as \040,
    // octal for 32. The later /home entry does not count, as its mount point is not "/".
    EXPECT_EQ(facts().root_disk_name(), "/dev/my disk");
    put("/proc/self/mounts", "/dev/sdb1 /home ext4 rw 0 0\n");
    EXPECT_EQ(facts().root_disk_name(), std::nullopt);

    // Empty DMI values count as missing.
    put("/sys/class/dmi/id/product_serial", " \n");
    EXPECT_EQ(facts().product_serial(), std::nullopt);
}
