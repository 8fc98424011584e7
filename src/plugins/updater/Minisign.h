#pragma once

#include "core/Error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessivar::plugins::updater {

// A minisign public key: the key id and the Ed25519 key.
struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// A minisign signature file, decoded.
struct Signature {
    // "ED": the signature covers the BLAKE2b-512 hash of the data; "Ed": the data itself.
    bool prehashed{true};
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    // Covers the signature followed by the trusted comment.
    std::array<std::uint8_t, 64> global_signature{};
};

// The configured key: a minisign public key file (comment line, key line) in base64.
ErrorOr<PublicKey> parse_public_key(std::string_view base64_file);

// A signature as the update service publishes it: the signature file in base64.
ErrorOr<Signature> parse_signature(std::string_view base64_file);

// Checks data as it arrives, without holding it when the signature is prehashed.
class Verifier {
public:
    // Fails at once when the signature was made with another key.
    static ErrorOr<std::unique_ptr<Verifier>> start(const PublicKey& key, const Signature& signature);
    ~Verifier();

    void update(std::string_view chunk);
    // Both signatures must hold; the error names which does not.
    ErrorOr<void> finish();

private:
    Verifier(const PublicKey& key, const Signature& signature);
    struct State;
    std::unique_ptr<State> m_state;
};

// The trusted comment's own signature, which does not need the data: what the
// comment says can be relied on before anything is downloaded.
ErrorOr<void> verify_trusted_comment(const PublicKey& key, const Signature& signature);

// The release's version as its trusted comment names it in a "version:<version>"
// field (fields part at spaces and tabs, as in "version:1.2.0 file:tessivar");
// absent when there is none, it is empty or there are several.
std::optional<std::string> signed_version(const Signature& signature);

ErrorOr<void> verify_bytes(std::string_view data, const PublicKey& key, const Signature& signature);
ErrorOr<void> verify_file(const std::filesystem::path& path, const PublicKey& key,
                          const Signature& signature);

} // namespace tessivar::plugins::updater
