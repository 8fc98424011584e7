/*
 * Decodes minisign keys and signatures and checks data against them with libsodium. The parsers
 * turn base64 files into fixed-size structs; a Verifier then takes the data in chunks and gives
 * its verdict in finish(). Two signatures are involved: one over the data, and one over that
 * signature joined with the trusted comment. verify_trusted_comment() checks the second alone, so
 * signed_version() should be believed only after it has succeeded. verify_bytes() and
 * verify_file() run the whole sequence for data that is already at hand.
 */
#include "plugins/updater/Minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace tessivar::plugins::updater {

static bool sodium_ready() {
    // sodium_init() returns 1 when the library was already initialised, so only a negative result
    // is a failure. The static runs it once, even with several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

static ErrorOr<std::vector<std::uint8_t>> decode_base64(std::string_view text, std::string_view what) {
    // Four characters give at most three bytes, and the extra 3 covers a length that is not a
    // multiple of four: 56 characters reserve 45 bytes, enough for the 42 of a key line. The
    // vector is cut to the decoded length afterwards.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium reports success even if it stopped early at a foreign
    // character, so the text counts as valid only when end reached its last byte. Blanks and line
    // ends are skipped.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return Error(std::string(what) + " is not valid base64");
    bytes.resize(length);
    return bytes;
}

// The lines of a decoded file, without line ends; empty lines are dropped.
static std::vector<std::string> lines_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string current;
    for (auto byte : bytes) {
        if (byte == '\n') {
            if (!current.empty())
                lines.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is collected.
            current.clear();
        } else if (byte != '\r') {
            current.push_back(static_cast<char>(byte));
        }
    }
    if (!current.empty())
        lines.push_back(std::move(current));
    return lines;
}

ErrorOr<PublicKey> parse_public_key(std::string_view base64_file) {
    auto file = TRY(decode_base64(base64_file, "the update public key"));
    auto lines = lines_of(file);
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:"))
        return Error("the update public key is not a minisign public key file");
    // The file is base64 around text whose second line is base64 again. That line decodes to 42
    // bytes: 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 2 and 10
    // below.
    auto raw = TRY(decode_base64(lines[1], "the update public key's key line"));
    if (raw.size() != 42 || raw[0] != 'E' || raw[1] != 'd')
        return Error("the update public key is not an Ed25519 minisign key");
    PublicKey key;
    std::memcpy(key.key_id.data(), raw.data() + 2, 8);
    std::memcpy(key.key.data(), raw.data() + 10, 32);
    return key;
}

ErrorOr<Signature> parse_signature(std::string_view base64_file) {
    auto file = TRY(decode_base64(base64_file, "the update signature"));
    auto lines = lines_of(file);
    constexpr std::string_view trusted = "trusted comment: ";
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted))
        return Error("the update signature is not a minisign signature file");
    // Here 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature. The exact
    // length checks on this line and on the comment signature are what keep the fixed-size copies
    // below within bounds.
    auto raw = TRY(decode_base64(lines[1], "the update signature's signature line"));
    if (raw.size() != 74 || raw[0] != 'E' || (raw[1] != 'D' && raw[1] != 'd'))
        return Error("the update signature is not an Ed25519 minisign signature");
    auto global = TRY(decode_base64(lines[3], "the update signature's comment signature"));
    if (global.size() != 64)
        return Error("the update signature's comment signature has the wrong length");
    Signature signature;
    signature.prehashed = raw[1] == 'D';
    std::memcpy(signature.key_id.data(), raw.data() + 2, 8);
    std::memcpy(signature.signature.data(), raw.data() + 10, 64);
    // Only the prefix is cut off. The rest must stay byte for byte, because the global signature
    // covers it.
    signature.trusted_comment = lines[2].substr(trusted.size());
    std::memcpy(signature.global_signature.data(), global.data(), 64);
    return signature;
}

struct Verifier::State {
    PublicKey key;
    Signature signature;
    crypto_generichash_state hash{};
    std::string data; // only for signatures over the data itself
};

// Private, so that start() has initialised libsodium and matched the key ids before any hashing
// begins.
Verifier::Verifier(const PublicKey& key, const Signature& signature) : m_state(std::make_unique<State>()) {
    m_state->key = key;
    m_state->signature = signature;
    if (signature.prehashed)
        crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
Verifier::~Verifier() = default;

ErrorOr<std::unique_ptr<Verifier>> Verifier::start(const PublicKey& key, const Signature& signature) {
    if (!sodium_ready())
        return Error("the signature check cannot start");
    if (key.key_id != signature.key_id)
        return Error("the update was signed with another key than the configured one");
    return std::unique_ptr<Verifier>(new Verifier(key, signature));
}

// Chunks must come in the order of the data; where they are split does not matter. Without
// prehashing the signature needs the data in one piece, so all of it is gathered in memory.
void Verifier::update(std::string_view chunk) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
    if (m_state->signature.prehashed)
        crypto_generichash_update(&m_state->hash, bytes, chunk.size());
    else
        m_state->data.append(chunk);
}

// Call it once, after the last update(): finalising the hash uses up its state. The prehashed form
// checks the signature against the 64-byte digest, the other against the gathered data. The
// trusted comment is looked at only when that holds.
ErrorOr<void> Verifier::finish() {
    const auto& signature = m_state->signature;
    const auto* key = m_state->key.key.data();
    int verified = 0;
    if (signature.prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash_final(&m_state->hash, digest.data(), digest.size());
        verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key);
    } else {
        verified = crypto_sign_verify_detached(signature.signature.data(),
                                               reinterpret_cast<const unsigned char*>(m_state->data.data()),
                                               m_state->data.size(), key);
    }
    if (verified != 0)
        return Error("the update's signature does not match its content");

    return verify_trusted_comment(m_state->key, signature);
}

ErrorOr<void> verify_trusted_comment(const PublicKey& key, const Signature& signature) {
    if (!sodium_ready())
        return Error("the signature check cannot start");
    if (key.key_id != signature.key_id)
        return Error("the update was signed with another key than the configured one");
    // The signed message is rebuilt as 64 signature bytes followed by the comment, which ties the
    // comment to this very signature: one taken from another release would not verify.
    std::vector<unsigned char> covered(signature.signature.begin(), signature.signature.end());
    covered.insert(covered.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), covered.data(), covered.size(),
                                    key.key.data()) != 0)
        return Error("the update signature's trusted comment does not match its signature");
    return {};
}

std::optional<std::string> signed_version(const Signature& signature) {
    static constexpr std::string_view field = "version:";
    std::optional<std::string> found;
    std::string_view comment = signature.trusted_comment;
    while (!comment.empty()) {
        // Two blanks in a row only produce an empty word, which matches nothing. The field name
        // must begin the word, so "myversion:1.2.0" is not taken.
        auto end = comment.find_first_of(" \t");
        auto word = comment.substr(0, end);
        if (word.starts_with(field)) {
            // Two versions in one comment name no version.
            if (found)
                return std::nullopt;
            // An empty value is stored as well, so "version: version:1.2.0" counts as two versions
            // and yields none.
            found = std::string(word.substr(field.size()));
        }
        if (end == std::string_view::npos)
            break;
        comment.remove_prefix(end + 1);
    }
    if (found && found->empty())
        return std::nullopt;
    return found;
}

ErrorOr<void> verify_bytes(std::string_view data, const PublicKey& key, const Signature& signature) {
    auto verifier = TRY(Verifier::start(key, signature));
    verifier->update(data);
    return verifier->finish();
}

ErrorOr<void> verify_file(const std::filesystem::path& path, const PublicKey& key,
                          const Signature& signature) {
    auto verifier = TRY(Verifier::start(key, signature));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error("cannot read the downloaded update");
    std::vector<char> buffer(1 << 16);
    // The last, short read sets the fail and end flags yet still delivers bytes, so gcount()
    // decides and not the stream state: 100000 bytes arrive as 65536 and then 34464. Afterwards
    // only bad() tells a read error from the normal end.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0)
            verifier->update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad())
        return Error("cannot read the downloaded update");
    return verifier->finish();
}

} // namespace tessivar::plugins::updater
