/*
 * Holds the signatures, record sizes, flag bits and method numbers that ZIP reading and writing
 * share, plus the code that moves integers to and from little-endian bytes. The load and store
 * helpers work on raw pointers and check no bounds, so a caller first makes sure the whole field
 * lies inside its buffer. RecordBuilder is the growing counterpart: fields are appended in record
 * order and the finished bytes are taken through data().
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace tessivar::archive {

// Record signatures and limits of the ZIP container (PKWARE's APPNOTE).
inline constexpr std::uint32_t local_header_signature = 0x04034b50;
inline constexpr std::uint32_t central_header_signature = 0x02014b50;
inline constexpr std::uint32_t end_of_central_directory_signature = 0x06054b50;
inline constexpr std::uint32_t zip64_end_of_central_directory_signature = 0x06064b50;
inline constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
inline constexpr std::uint32_t data_descriptor_signature = 0x08074b50;

// These sizes cover only the fixed part of a record; names, extra fields and comments follow it
// and are added separately.
inline constexpr std::size_t local_header_size = 30;
inline constexpr std::size_t central_header_size = 46;
inline constexpr std::size_t end_of_central_directory_size = 22;
inline constexpr std::size_t zip64_end_of_central_directory_size = 56;
inline constexpr std::size_t zip64_locator_size = 20;

inline constexpr std::uint16_t zip64_extra_tag = 0x0001;
inline constexpr std::uint16_t unicode_path_extra_tag = 0x7075;

// A field holding its maximum means "the real value is in the Zip64 data", so the largest value a
// field can state itself is one less. That is why the writer compares with >= and not >.
inline constexpr std::uint32_t max_u32 = 0xffffffff;
inline constexpr std::uint16_t max_u16 = 0xffff;

// General-purpose flag bits.
inline constexpr std::uint16_t flag_encrypted = 1 << 0;
inline constexpr std::uint16_t flag_lzma_end_marker = 1 << 1;
inline constexpr std::uint16_t flag_data_descriptor = 1 << 3;
inline constexpr std::uint16_t flag_strong_encryption = 1 << 6;
inline constexpr std::uint16_t flag_utf8 = 1 << 11;

// Host byte of "version made by".
inline constexpr std::uint16_t host_unix = 3;

enum class ZipMethod : std::uint16_t {
    Stored = 0,
    Deflate = 8,
    Bzip2 = 12,
    Lzma = 14,
    ZstdLegacy = 20, // the identifier early Zstandard writers used
    Zstd = 93,
    Xz = 95,
    Aes = 99, // WinZip AES: always encrypted
};

// Little-endian field access; every multi-byte ZIP field is little-endian.
inline std::uint16_t load_u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load_u32(const std::uint8_t* p) {
    // Each byte is widened before the shift, because a byte of 0x80 or more moved up 24 bits would
    // not fit a signed int. The bytes 50 4b 03 04 load as 0x04034b50.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t load_u64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(load_u32(p)) | (static_cast<std::uint64_t>(load_u32(p + 4)) << 32);
}

inline void store_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store_u64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends little-endian fields to a growing record.
class RecordBuilder {
public:
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    void bytes(std::string_view text) { m_data.insert(m_data.end(), text.begin(), text.end()); }
    void bytes(std::span<const std::uint8_t> data) { m_data.insert(m_data.end(), data.begin(), data.end()); }

    // The reference is mutable so that a caller can clear the bytes after writing them out and go
    // on filling the same builder.
    std::vector<std::uint8_t>& data() { return m_data; }
    std::size_t size() const { return m_data.size(); }

private:
    // Emits the lowest `width` bytes, least significant first, and drops higher ones silently:
    // put(0x0102, 2) appends 02 01. Callers clamp values that may be too wide.
    void put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i)
            m_data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> m_data;
};

} // namespace tessivar::archive
