/*
 * Supplies archive bytes by absolute offset, from an open file or from a block of memory. Both
 * sources clamp a read at their end and report how many bytes they delivered, and read_exact()
 * turns a short count into an error.
 */
#include "archive/ZipSource.h"

#include "core/FileDescriptor.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

namespace tessivar::archive {

// With a 100-byte source, a 30-byte read at offset 90 gets 10 bytes from read_at() and therefore
// fails here.
ErrorOr<void> ZipSource::read_exact(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    auto got = TRY(read_at(offset, buffer));
    if (got != buffer.size())
        return Error("unexpected end of archive");
    return {};
}

namespace {

class FileSource final : public ZipSource {
public:
    FileSource(FileDescriptor file, std::uint64_t size) : m_file(std::move(file)), m_size(size) {}

    std::uint64_t size() const override { return m_size; }
    ErrorOr<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        // Returning early at or past the end also keeps the subtraction below from wrapping
        // around.
        if (offset >= m_size)
            return std::size_t{0};
        auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_size - offset));
        return m_file.pread_fully(buffer.first(wanted), offset);
    }

private:
    FileDescriptor m_file;
    // Taken once when the file is opened; later growth of the file is not seen.
    std::uint64_t m_size;
};

class MemorySource final : public ZipSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    ErrorOr<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        if (offset >= m_bytes.size())
            return std::size_t{0};
        auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_bytes.size() - offset));
        // An empty buffer may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (wanted)
            std::memcpy(buffer.data(), m_bytes.data() + offset, wanted);
        return wanted;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace

ErrorOr<std::unique_ptr<ZipSource>> ZipSource::open_file(const std::string& path) {
    auto file = TRY(FileDescriptor::open(path, O_RDONLY));
    // Asked for while `file` still holds the descriptor, which is moved into the source
    // afterwards.
    auto size = TRY(file.size());
    return std::unique_ptr<ZipSource>(std::make_unique<FileSource>(std::move(file), size));
}

std::unique_ptr<ZipSource> ZipSource::from_memory(std::span<const std::uint8_t> bytes) {
    return std::make_unique<MemorySource>(bytes);
}

} // namespace tessivar::archive
