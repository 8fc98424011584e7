#pragma once

#include "archive/ZipWriter.h"
#include "core/Error.h"
#include "core/FileDescriptor.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tessivar::commands {

// Feeds a ZipWriter with deflated entries compressed in parallel. Files are cut
// into pieces that worker threads read and deflate independently (each piece
// primed with the 32 KiB before it, so the joined pieces form one deflate
// stream); this thread writes the pieces, and the folder entries, strictly in
// the order they were added. In-flight work is bounded in bytes and in pieces,
// so memory stays bounded whatever the size of the files, while thousands of
// small files still keep every worker busy.
class PackageWriter {
public:
    PackageWriter(archive::ZipWriter& writer, archive::ZipEntryOptions options);
    // Work not yet written is abandoned; pieces still running finish on their own.
    ~PackageWriter();

    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    ErrorOr<void> add_folder(std::string name);
    // `size` bytes of `file` from its start; the file must not change meanwhile.
    ErrorOr<void> add_file(std::string name, std::shared_ptr<FileDescriptor> file, std::uint64_t size);
    // A file of at most piece_size bytes that a worker opens itself, so the walk
    // is not held up by opening thousands of them. It must still be the regular
    // file `device` and `inode` name, of `size` bytes, when it is opened.
    ErrorOr<void> add_small_file(std::string name, std::string path, std::uint64_t device,
                                 std::uint64_t inode, std::uint64_t size);
    // Writes everything still pending.
    ErrorOr<void> finish();

    static constexpr std::size_t piece_size = 1024 * 1024;

private:
    struct Shared;
    struct Piece;
    struct Step {
        enum class Kind { Folder, FileStart, Piece, FileEnd } kind;
        std::string name;
        std::shared_ptr<Piece> piece;
    };

    ErrorOr<void> post_piece(std::shared_ptr<Piece> piece);
    // Hands the gathered pieces to one worker, which runs them in order.
    void post_batch();
    // Writes the oldest step, waiting for its piece when it is not done yet.
    ErrorOr<void> write_front();
    // Writes the steps that are ready without waiting.
    ErrorOr<void> write_ready();
    bool front_is_ready();

    archive::ZipWriter& m_writer;
    archive::ZipEntryOptions m_options;
    std::shared_ptr<Shared> m_shared;
    std::deque<Step> m_steps;
    std::vector<std::shared_ptr<Piece>> m_batch;
    std::uint64_t m_batch_bytes{0};
    static constexpr std::size_t batch_pieces = 16;
    static constexpr std::uint64_t batch_bytes = 256 * 1024;
    std::size_t m_in_flight{0};
    std::uint64_t m_in_flight_bytes{0};
    std::size_t m_in_flight_limit;
    std::uint64_t m_in_flight_bytes_limit;
    std::uint32_t m_crc{0};
    std::uint64_t m_size{0};
};

} // namespace tessivar::commands
