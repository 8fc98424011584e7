// The updater: minisign signatures, the endpoint, the manifest, and check, download
// and install against a stand-in update service.
#include "plugins/updater/Updater.h"
#include "core/Json.h"
#include "plugins/updater/Minisign.h"
#include "plugins/updater/UpdateManifest.h"
#include "support/HttpStandIn.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tessivar;
using namespace tessivar::plugins::updater;
using namespace tessivar::testing;

namespace {

std::string base64(std::string_view bytes) {
    // The length from sodium counts the terminating NUL: three bytes give 5, four characters and
    // the NUL. The buffer must have room for it, because sodium writes it.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

// Takes the size explicitly, since keys, digests and signatures may contain zero bytes that would
// end a C string early.
std::string bytes_of(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A key pair made for the test, with minisign's file forms of key and signatures.
struct TestKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
    // Every TestKey starts with the same eight-byte id while its key pair is random, so two of
    // them differ in the key alone unless a test changes the id.
    std::string key_id = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

    TestKey() {
        // sodium_init returns 1 when the library is already initialised, as it is for the second
        // key in a test; only a negative value is a failure.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(public_key.data(), secret_key.data());
    }

    std::string detached(std::string_view message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret_key.data());
        return bytes_of(signature.data(), signature.size());
    }

    // The configured form: the public key file in base64.
    std::string public_key_file() const {
        // The line holds the two-letter algorithm, the eight-byte id and the 32-byte key: 42
        // bytes, or 56 characters in base64. The comment above it prints the id as minisign does,
        // as a little-endian number, hence 08 first. The whole file is then encoded once more.
        std::string line = base64("Ed" + key_id + bytes_of(public_key.data(), public_key.size()));
        return base64("untrusted comment: minisign public key 0807060504030201\n" + line + "\n");
    }

    // Builds the four lines of a minisign file, an untrusted comment, the signature, the trusted
    // comment and the global signature, and encodes them as one base64 text. Tests choose the
    // trusted comment to control which version is signed.
    std::string
    signature_file(std::string_view data, bool prehashed = true,
                   const std::string& comment = "version:1.2.0 timestamp:1700000000\tfile:tessivar") const {
        std::string signature;
        // In the prehashed form the 64-byte BLAKE2b digest of the data is signed and the line is
        // marked "ED"; otherwise the data itself is signed and the mark is "Ed". Mark and signed
        // bytes have to agree, or the verifier checks the wrong thing.
        if (prehashed) {
            std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
            crypto_generichash(digest.data(), digest.size(),
                               reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
            signature = detached(bytes_of(digest.data(), digest.size()));
        } else {
            signature = detached(data);
        }
        // The global signature covers the first signature followed by the comment text, without
        // the "trusted comment: " prefix. This is what ties the comment to the data: neither can
        // be exchanged on its own.
        std::string global = detached(signature + comment);
        return base64("untrusted comment: signature from minisign secret key\n" +
                      base64(std::string(prehashed ? "ED" : "Ed") + key_id + signature) +
                      "\ntrusted comment: " + comment + "\n" + base64(global) + "\n");
    }
};

// Decodes, edits and re-encodes a base64 signature file.
std::string edited(const std::string& base64_file, const std::function<void(std::string&)>& edit) {
    // Decoded data is shorter than its base64 form, so the size of the input is room enough; the
    // buffer is cut to the real length before the edit. No signature is made anew, so the edit
    // leaves a file that was changed after signing.
    std::string raw(base64_file.size(), '\0');
    std::size_t length = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), base64_file.data(),
                      base64_file.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    raw.resize(length);
    edit(raw);
    return base64(raw);
}

ErrorOr<void> verify(const std::string& data, const std::string& key_file,
                     const std::string& signature_file) {
    // Stops at the first step that fails, so a case can be refused while reading the key, while
    // reading the signature or while checking the data.
    auto key = parse_public_key(key_file);
    if (key.is_error())
        return key.release_error();
    auto signature = parse_signature(signature_file);
    if (signature.is_error())
        return signature.release_error();
    return verify_bytes(data, key.value(), signature.value());
}

} // namespace

TEST(Minisign, AcceptsOnlyTheSignedDataUnderTheConfiguredKey) {
    TestKey key;
    TestKey other;
    const std::string data = "the new program\n" + std::string(100000, 'x');
    const std::string good = key.signature_file(data);

    struct Case {
        const char* name;
        std::string data;
        std::string key_file;
        std::string signature_file;
        bool accepted;
    };
    // Both keys carry the default id, so comparing ids cannot tell them apart and only the
    // signature check itself can refuse this one.
    std::string other_key_same_id = other.public_key_file();
    // The first two rows cover both forms of signature. Each later row breaks one thing and leaves
    // the rest valid: the data, the key, the id, the trusted comment or the shape of a file. The
    // tampered data keeps its length, and so does the comment, where eight letters replace eight.
    const Case cases[] = {
        {"prehashed", data, key.public_key_file(), good, true},
        {"over the data itself", data, key.public_key_file(), key.signature_file(data, false), true},
        {"tampered data", data.substr(0, data.size() - 1) + "y", key.public_key_file(), good, false},
        {"truncated data", data.substr(0, 100), key.public_key_file(), good, false},
        {"another key under the same id", data, other_key_same_id, good, false},
        {"another key id", data, key.public_key_file(),
         edited(good,
                [](std::string& file) {
                    // The id sits right after "ED" in the signature line; re-sign nothing.
                    auto start = file.find('\n') + 1;
                    // The signature is the second line, between the first and the second line
                    // break. It is base64 inside the already decoded file and has to be decoded
                    // separately.
                    auto line_end = file.find('\n', start);
                    std::string line = file.substr(start, line_end - start);
                    std::string raw(line.size(), '\0');
                    std::size_t length = 0;
                    sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), line.data(),
                                      line.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
                    raw.resize(length);
                    // Bytes 0 and 1 are the algorithm, so index 2 is the first byte of the id,
                    // which changes from 01 to 7f. The length stays the same and the line still
                    // parses; only the id no longer matches the key.
                    raw[2] = '\x7f';
                    file.replace(start, line_end - start, base64(raw));
                }),
         false},
        {"tampered trusted comment", data, key.public_key_file(),
         edited(good, [](std::string& file) { file.replace(file.find("tessivar"), 8, "evilprog"); }), false},
        {"signature file not base64", data, key.public_key_file(), "not*base64", false},
        {"signature file with a line missing", data, key.public_key_file(),
         edited(good, [](std::string& file) { file.erase(file.rfind("trusted comment")); }), false},
        {"key file not a key", data, base64("untrusted comment: x\nshort\n"), good, false},
    };
    for (const auto& c : cases) {
        auto result = verify(c.data, c.key_file, c.signature_file);
        EXPECT_EQ(!result.is_error(), c.accepted)
            << c.name << (result.is_error() ? ": " + result.error().message() : "");
    }
}

TEST(Minisign, AnotherKeyIdIsRefusedBeforeAnyData) {
    TestKey key;
    TestKey other;
    // The id must stay eight bytes long, or the signature line would fail to parse and the test
    // would not reach the comparison of ids.
    other.key_id = "ABCDEFGH";
    auto public_key = parse_public_key(key.public_key_file());
    auto signature = parse_signature(other.signature_file("data"));
    ASSERT_FALSE(public_key.is_error());
    ASSERT_FALSE(signature.is_error());
    // No data has been passed at this point: the mismatch is found from key and signature alone,
    // before an update would have to be read.
    auto started = Verifier::start(public_key.value(), signature.value());
    ASSERT_TRUE(started.is_error());
    EXPECT_EQ(started.error().message(), "the update was signed with another key than the configured one");
}

TEST(Minisign, TheSignedVersionIsTheOneVersionFieldOfTheTrustedComment) {
    struct Case {
        const char* comment;
        std::optional<std::string> version;
    };
    // Fields are separated by spaces or tabs and may stand in any order. A version counts only if
    // the field starts with exactly "version:", has its value right behind the colon and occurs
    // once; two of them are ambiguous and give none, rather than the first or the last.
    const Case cases[] = {
        {"version:1.2.0 file:tessivar", "1.2.0"},
        {"timestamp:1700000000\tfile:tessivar\tversion:2.0.0-beta.1", "2.0.0-beta.1"},
        {"timestamp:1700000000\tfile:tessivar\thashed", std::nullopt},
        {"version: 1.2.0", std::nullopt},
        {"version:1.2.0 version:1.0.0", std::nullopt},
        {"myversion:1.2.0", std::nullopt},
    };
    for (const auto& c : cases) {
        // Only the comment is filled in, so the result rests on its text. signed_version does not
        // check a signature here; the version is worth something only once the comment has been
        // verified.
        Signature signature;
        signature.trusted_comment = c.comment;
        EXPECT_EQ(signed_version(signature), c.version) << c.comment;
    }
}

TEST(UpdateEndpoint, FillsEveryPlaceholderAndEncodesTheValues) {
    EXPECT_EQ(fill_endpoint("https://up.example/update/{{target}}/{{current_version}}/{{arch}}", "linux",
                            "1.1.0", "x86_64"),
              "https://up.example/update/linux/1.1.0/x86_64");
    // A placeholder that occurs twice is filled in both places, and filling works in the query as
    // well as in the path.
    EXPECT_EQ(
        fill_endpoint("https://up.example/{{arch}}/{{arch}}?v={{current_version}}", "linux", "1.1.0", "a64"),
        "https://up.example/a64/a64?v=1.1.0");
    // A value cannot reach beyond its own path segment.
    EXPECT_EQ(fill_endpoint("https://up.example/update/{{target}}", "../x?y#z", "", ""),
              "https://up.example/update/..%2Fx%3Fy%23z");
}

TEST(UpdateManifest, ReadsTheAnnouncementAndRefusesOtherShapes) {
    // The leading v is dropped from the version, so that it can be compared with the signed one,
    // and the unknown field is ignored.
    auto good = parse_manifest(R"({"version": "v1.2.0", "notes": "Fixes", "pub_date": "2024-05-01T10:00:00Z",
                                  "url": "https://up.example/tessivar-1.2.0", "signature": "c2ln", "extra": 1})");
    ASSERT_FALSE(good.is_error()) << good.error().message();
    EXPECT_EQ(good.value().version, "1.2.0");
    EXPECT_EQ(good.value().notes, "Fixes");
    EXPECT_EQ(good.value().date, "2024-05-01T10:00:00Z");
    EXPECT_EQ(good.value().url, "https://up.example/tessivar-1.2.0");

    // Optional fields may be null or missing: notes is null here and the date is absent, which
    // reads as an empty string. A plain http address is accepted too.
    auto bare =
        parse_manifest(R"({"version": "1.2.0", "notes": null, "url": "http://h/f", "signature": "c2ln"})");
    ASSERT_FALSE(bare.is_error()) << bare.error().message();
    EXPECT_EQ(bare.value().date, "");

    // The rows go from text that is no JSON object to single fields that are missing, of the wrong
    // type or unusable. A version needs three numbers, the address must not be a file, the
    // signature must not be empty, and notes may be null but not a number.
    const char* refused[] = {
        "",
        "not json",
        "[]",
        R"("1.2.0")",
        R"({"url": "https://h/f", "signature": "c2ln"})",
        R"({"version": 12, "url": "https://h/f", "signature": "c2ln"})",
        R"({"version": "1.2", "url": "https://h/f", "signature": "c2ln"})",
        R"({"version": "1.2.0", "url": "file:///etc/passwd", "signature": "c2ln"})",
        R"({"version": "1.2.0", "url": ["https://h/f"], "signature": "c2ln"})",
        R"({"version": "1.2.0", "url": "https://h/f"})",
        R"({"version": "1.2.0", "url": "https://h/f", "signature": ""})",
        R"({"version": "1.2.0", "url": "https://h/f", "signature": "c2ln", "notes": 5})",
    };
    for (const char* text : refused)
        EXPECT_TRUE(parse_manifest(text).is_error()) << text;
}

TEST(UpdateManifest, ComparesSemanticVersions) {
    struct Case {
        const char* left;
        const char* right;
        std::optional<int> order;
    };
    // Numbers compare as numbers, so 1.10.0 is above 1.1.0 and beta.10 above beta.2. A pre-release
    // comes before its release, the shorter of two otherwise equal pre-releases comes first, and
    // build data does not count. A malformed version, such as one with a leading zero, gives no
    // order at all instead of counting as older.
    const Case cases[] = {
        {"1.2.0", "1.1.0", 1},
        {"1.1.0", "1.1.0", 0},
        {"1.1.0", "1.10.0", -1},
        {"2.0.0", "1.99.99", 1},
        {"1.2.0-beta.1", "1.2.0", -1},
        {"1.2.0-beta.2", "1.2.0-beta.10", -1},
        {"1.2.0-alpha", "1.2.0-alpha.1", -1},
        {"v1.2.0+build.5", "1.2.0", 0},
        {"1.2", "1.1.0", std::nullopt},
        {"01.2.0", "1.1.0", std::nullopt},
        {"1.2.0-", "1.1.0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_versions(c.left, c.right), c.order) << c.left << " vs " << c.right;
}

namespace {

std::string fs_read(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, since the result is compared with the whole
    // artefact.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string response(int status, const std::string& content_type, const std::string& body) {
    // The announced length is taken from the body, so the two cannot disagree.
    return head(status, content_type, body.size()) + body;
}

class UpdaterFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel out of each other's
        // folders. What an earlier process with the same id left behind is removed first.
        folder = std::filesystem::temp_directory_path() /
                 ("tessivar-updater-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        // Only bin is created. The download folder below data is left for the updater to make, and
        // files_in counts it as empty until then.
        std::filesystem::create_directories(folder / "bin");
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before the permissions are set.
        std::ofstream(folder / "bin" / "tessivar") << "old program";
        std::filesystem::permissions(folder / "bin" / "tessivar", std::filesystem::perms(0755));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    UpdaterSettings settings(const std::string& base_url) {
        UpdaterSettings s;
        // With the settings here the address ends in /update/linux/1.1.0/x86_64, which the first
        // flow test compares with the request that arrives.
        s.endpoints = {base_url + "/update/{{target}}/{{current_version}}/{{arch}}"};
        s.public_key = key.public_key_file();
        s.current_version = "1.1.0";
        s.arch = "x86_64";
        s.download_folder = folder / "data" / "updates";
        s.executable = folder / "bin" / "tessivar";
        // No test here waits for a limit to pass: generous limits keep a busy
        // machine from failing a request that would have been answered.
        s.connect_timeout = std::chrono::seconds(30);
        s.check_timeout = std::chrono::seconds(60);
        s.stall_timeout = std::chrono::seconds(30);
        return s;
    }

    std::string manifest(const std::string& base_url, const std::string& version,
                         const std::string& signature) {
        return Json{{"version", version},
                    {"pub_date", "2024-05-01T10:00:00Z"},
                    {"url", base_url + "/artefact"},
                    {"signature", signature}}
            .dump();
    }

    std::size_t files_in(const std::filesystem::path& path) {
        std::size_t count = 0;
        // Iterating over a folder that does not exist would throw, and before the first download
        // it need not exist.
        if (std::filesystem::exists(path))
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path))
                ++count;
        return count;
    }

    std::filesystem::path folder;
    TestKey key;
};

// Answers the n-th connection with the n-th reply; the replies may be set after the
// server is made (they name its port).
struct InTurn {
    // Shared with the handlers made from it, so replies assigned after the server has started are
    // still seen.
    std::shared_ptr<std::vector<std::string>> replies = std::make_shared<std::vector<std::string>>();

    StandInServer::Handler handler() const {
        // The position is held by pointer too, so copies of the handler go on counting together
        // instead of each starting at the first reply.
        auto next = std::make_shared<std::size_t>(0);
        return [replies = replies, next](int fd, const std::atomic<bool>&) {
            // A connection beyond the last reply gets no bytes, so an unexpected additional
            // request fails in the updater instead of receiving an old answer.
            if (*next < replies->size())
                send_all(fd, (*replies)[(*next)++]);
        };
    }
};

StandInServer::Handler in_turn(std::vector<std::string> replies) {
    InTurn turn;
    *turn.replies = std::move(replies);
    // The handler keeps the vector alive after turn is gone. This form suits replies that do not
    // need the server's port.
    return turn.handler();
}

} // namespace

TEST_F(UpdaterFlow, ChecksDownloadsVerifiesAndInstalls) {
    const std::string artefact = "new program " + std::string(300000, 'n');
    InTurn turn;
    // The server has to exist before the replies, because the manifest names its address and the
    // port is known only now.
    StandInServer server(turn.handler());
    *turn.replies = {
        response(200, "application/json", manifest(server.base_url(), "1.2.0", key.signature_file(artefact))),
        response(200, "application/octet-stream", artefact)};

    // Follows the calls in the order the updater needs: check finds and remembers the update,
    // download fetches and verifies it, install puts it in place of the program.
    Updater updater(settings(server.base_url()));
    auto found = updater.check();
    ASSERT_FALSE(found.is_error()) << found.error().message();
    ASSERT_TRUE(found.value().has_value());
    EXPECT_EQ(found.value()->version, "1.2.0");
    EXPECT_EQ(found.value()->date, "2024-05-01T10:00:00Z");
    EXPECT_TRUE(server.request().starts_with("GET /update/linux/1.1.0/x86_64 HTTP/1.1\r\n"))
        << server.request();

    std::optional<std::uint64_t> announced;
    std::size_t received = 0;
    int finished = 0;
    // The callbacks report the announced length, then the size of each piece, then the end. The
    // pieces must add up to the 300012 bytes of the artefact, and the end is reported once.
    auto downloaded = updater.download({[&](std::optional<std::uint64_t> length) { announced = length; },
                                        [&](std::size_t chunk) { received += chunk; }, [&] { ++finished; }});
    ASSERT_FALSE(downloaded.is_error()) << downloaded.error().message();
    EXPECT_EQ(announced, artefact.size());
    EXPECT_EQ(received, artefact.size());
    EXPECT_EQ(finished, 1);
    // The verified file waits in the download folder until install takes it.
    EXPECT_EQ(files_in(folder / "data" / "updates"), 1u);

    auto installed = updater.install();
    ASSERT_FALSE(installed.is_error()) << installed.error().message();
    std::ifstream in(folder / "bin" / "tessivar", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, artefact);
    auto perms = std::filesystem::status(folder / "bin" / "tessivar").permissions();
    // The replacement has to be executable like the program it replaces, or the next start would
    // fail.
    EXPECT_EQ(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::owner_exec);
    EXPECT_EQ(files_in(folder / "bin"), 1u) << "nothing is left beside the program";
    EXPECT_EQ(files_in(folder / "data" / "updates"), 0u);
}

TEST_F(UpdaterFlow, InstallsTheVerifiedBytesWhateverLaterLandsInTheDownloadFolder) {
    const std::string artefact = "new program " + std::string(100000, 'n');
    // Brings an updater to the state between download and install, with one verified file in the
    // folder. The two blocks below then tamper with that file in different ways.
    auto downloaded_one = [&](Updater& updater, StandInServer& server, InTurn& turn) {
        *turn.replies = {response(200, "application/json",
                                  manifest(server.base_url(), "1.2.0", key.signature_file(artefact))),
                         response(200, "application/octet-stream", artefact)};
        ASSERT_FALSE(updater.check().is_error());
        ASSERT_FALSE(updater.download({}).is_error());
        ASSERT_EQ(files_in(folder / "data" / "updates"), 1u);
    };
    auto program = [&] { return fs_read(folder / "bin" / "tessivar"); };
    // The folder holds exactly one file at this point, as downloaded_one has just asserted, so the
    // first entry is the download.
    auto the_download = [&] {
        return std::filesystem::directory_iterator(folder / "data" / "updates")->path();
    };

    {
        // Replaced by a rename: the held bytes are installed, not the replacement.
        InTurn turn;
        StandInServer server(turn.handler());
        Updater updater(settings(server.base_url()));
        downloaded_one(updater, server, turn);
        std::ofstream(folder / "data" / "evil") << "evil program";
        // A rename only points the name at another file. The content of the downloaded one stays
        // intact for whoever still has it open, which is why install can succeed here.
        std::filesystem::rename(folder / "data" / "evil", the_download());
        ASSERT_FALSE(updater.install().is_error());
        EXPECT_EQ(program(), artefact);

        // And what now runs is the installed version: the same one is no update any more.
        turn.replies->push_back(response(200, "application/json",
                                         manifest(server.base_url(), "1.2.0", key.signature_file(artefact))));
        // The settings still say 1.1.0, so the updater must have taken over 1.2.0 as its current
        // version during install.
        auto again = updater.check();
        ASSERT_FALSE(again.is_error());
        EXPECT_FALSE(again.value().has_value());
    }
    {
        // Rewritten in place: the second check at install refuses it, the program stays.
        std::ofstream(folder / "bin" / "tessivar") << "old program";
        InTurn turn;
        StandInServer server(turn.handler());
        Updater updater(settings(server.base_url()));
        downloaded_one(updater, server, turn);
        {
            // Opening for reading and writing does not truncate. Only the first four bytes change,
            // "new " to "evil", and the length stays the same, so a comparison of sizes would not
            // notice. The block closes the stream before install reads the file.
            std::fstream same(the_download(), std::ios::in | std::ios::out | std::ios::binary);
            same.seekp(0);
            same << "evil";
        }
        auto installed = updater.install();
        ASSERT_TRUE(installed.is_error());
        EXPECT_TRUE(
            installed.error().message().starts_with("The downloaded update changed after it was verified"))
            << installed.error().message();
        EXPECT_EQ(program(), "old program");
        EXPECT_EQ(files_in(folder / "bin"), 1u);
    }
}

TEST_F(UpdaterFlow, ARefusedSignatureLeavesNothingBehind) {
    const std::string artefact = "new program";
    // The signature is valid for the artefact, but the server sends it with more bytes at the end.
    // The check therefore succeeds and the refusal can only come from the download.
    InTurn turn;
    StandInServer server(turn.handler());
    *turn.replies = {
        response(200, "application/json", manifest(server.base_url(), "1.2.0", key.signature_file(artefact))),
        response(200, "application/octet-stream", artefact + " with a payload")};

    Updater updater(settings(server.base_url()));
    auto found = updater.check();
    ASSERT_FALSE(found.is_error()) << found.error().message();
    int finished = 0;
    // The first two callbacks are null, so the updater has to test each before calling it. The
    // third must stay silent: finished means verified, not merely received.
    auto downloaded = updater.download({nullptr, nullptr, [&] { ++finished; }});
    ASSERT_TRUE(downloaded.is_error());
    EXPECT_TRUE(downloaded.error().message().starts_with("The downloaded update was refused"))
        << downloaded.error().message();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(files_in(folder / "data" / "updates"), 0u);
    // A refused download leaves nothing to install, so this fails and the old program stays.
    EXPECT_TRUE(updater.install().is_error());
    std::ifstream in(folder / "bin" / "tessivar");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old program");
}

TEST_F(UpdaterFlow, RefusesAnUpdateItsSignatureDoesNotVouchFor) {
    const std::string artefact = "an older program";
    struct Case {
        const char* name;
        std::string signature;
        const char* error;
    };
    // The file was signed for 1.0.0 and then relabelled 1.2.0, so its comment agrees with the
    // announcement. Only the global signature, which still covers the old text, gives the change
    // away.
    const std::string forged =
        edited(key.signature_file(artefact, true, "version:1.0.0 file:tessivar"),
               [](std::string& file) { file.replace(file.find("1.0.0"), 5, "1.2.0"); });
    // The first two signatures are genuine but belong to another version than the announced one.
    // Without that comparison, an older signed build could be passed off as an update.
    const Case cases[] = {
        {"an older signed build labelled newer",
         key.signature_file(artefact, true, "version:1.0.0 file:tessivar"),
         "it is announced as 1.2.0 but signed as 1.0.0"},
        {"the running build labelled newer", key.signature_file(artefact, true, "version:1.1.0"),
         "it is announced as 1.2.0 but signed as 1.1.0"},
        {"a signature without a signed version",
         key.signature_file(artefact, true, "timestamp:1700000000\tfile:tessivar"),
         "its signature names no version"},
        {"a trusted comment changed after signing", forged, "trusted comment does not match its signature"},
    };
    for (const auto& c : cases) {
        InTurn turn;
        StandInServer server(turn.handler());
        *turn.replies = {response(200, "application/json", manifest(server.base_url(), "1.2.0", c.signature)),
                         response(200, "application/octet-stream", artefact)};
        Updater updater(settings(server.base_url()));
        auto found = updater.check();
        // The refusal comes from the check, since the manifest already carries the signature with
        // its trusted comment; no artefact has to be fetched for it.
        ASSERT_TRUE(found.is_error()) << c.name;
        EXPECT_NE(found.error().message().find(c.error), std::string::npos)
            << c.name << ": " << found.error().message();
        // A second reply is still waiting on the server, so this failure comes from the updater
        // having nothing to download and not from a missing answer.
        EXPECT_TRUE(updater.download({}).is_error()) << c.name << ": nothing to download";
        EXPECT_EQ(files_in(folder / "data" / "updates"), 0u) << c.name;
        EXPECT_EQ(fs_read(folder / "bin" / "tessivar"), "old program") << c.name;
    }
}

TEST_F(UpdaterFlow, NoUpdateCases) {
    struct Case {
        const char* name;
        std::string reply;
    };
    // The running version is 1.1.0, so 1.1.0 and 1.0.9 are both not newer. Their signature is no
    // minisign file, yet the check must succeed: the versions are compared before the signature
    // matters.
    const Case cases[] = {
        {"no content", head(204, "application/json", 0)},
        {"same version", response(200, "application/json", manifest("http://h", "1.1.0", "c2ln"))},
        {"older version", response(200, "application/json", manifest("http://h", "1.0.9", "c2ln"))},
    };
    for (const auto& c : cases) {
        StandInServer server(in_turn({c.reply}));
        Updater updater(settings(server.base_url()));
        auto found = updater.check();
        ASSERT_FALSE(found.is_error()) << c.name << ": " << found.error().message();
        // No update is a success with an empty value, which callers can tell from a failed check.
        EXPECT_FALSE(found.value().has_value()) << c.name;
        EXPECT_TRUE(updater.download({}).is_error()) << c.name << ": nothing to download";
    }
}

TEST_F(UpdaterFlow, WithoutAKeyNothingIsAsked) {
    // The offered 9.0.0 is far above the running version, so only the missing key can explain why
    // nothing is found.
    StandInServer server(in_turn({response(200, "application/json", manifest("http://h", "9.0.0", "c2ln"))}));
    auto without_key = settings(server.base_url());
    without_key.public_key.clear();
    Updater updater(without_key);
    auto found = updater.check();
    ASSERT_FALSE(found.is_error());
    EXPECT_FALSE(found.value().has_value());
    // An empty request shows that the server was not contacted: without a key no answer could be
    // verified, so none is fetched.
    EXPECT_EQ(server.request(), "");
}

TEST_F(UpdaterFlow, BadAnswersFailTheCheck) {
    // A server error, a manifest without address and signature, and a web page sent with status
    // 200, as a login portal does. Each must be an error and not pass as "no update".
    const std::string cases[] = {
        response(500, "text/html", "<html>down</html>"),
        response(200, "application/json", R"({"version": "1.2.0"})"),
        response(200, "text/html", "<html>portal</html>"),
    };
    for (const auto& reply : cases) {
        StandInServer server(in_turn({reply}));
        Updater updater(settings(server.base_url()));
        EXPECT_TRUE(updater.check().is_error()) << reply;
    }
}
