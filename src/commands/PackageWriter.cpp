#include "commands/PackageWriter.h"

#include "archive/Crc32.h"
#include "archive/DeflatePiece.h"
#include "core/WorkerPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessivar::commands {

// Compression has a pool of its own: a package task already holds a thread of
// the shared pool, and pieces must never wait behind the tasks that wait for them.
static WorkerPool& compression_pool() {
    // Sized by the processors this process may run on. Intentionally leaked, like the shared pool.
    static auto* pool = new WorkerPool(std::max<std::size_t>(2, usable_cores()), "deflate");
    return *pool;
}

struct PackageWriter::Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<bool> cancelled{false};
    // Output buffers handed back once written, so pieces do not fault in fresh memory.
    std::vector<std::vector<std::uint8_t>> spare_outputs;

    std::vector<std::uint8_t> take_output() {
        std::lock_guard lock(mutex);
        if (spare_outputs.empty())
            return {};
        auto output = std::move(spare_outputs.back());
        spare_outputs.pop_back();
        output.clear();
        return output;
    }
};

struct PackageWriter::Piece {
    std::shared_ptr<FileDescriptor> file;
    // A small file the worker opens itself, and what it must still be.
    std::string path;
    std::uint64_t device{0};
    std::uint64_t inode{0};
    std::uint64_t offset{0};
    std::uint64_t length{0};
    bool last{false};
    int level{6};
    // Set by the worker, read once `finished` is seen under the mutex.
    bool finished{false};
    std::optional<Error> error;
    std::vector<std::uint8_t> output;
    std::uint32_t crc{0};

    // Non-blocking, so a named pipe put in the file's place cannot stall a worker.
    bool open_small_file() {
        file = std::make_shared<FileDescriptor>(
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!file->is_open()) {
            error = Error::from_errno(path, errno);
            return false;
        }
        struct stat opened {};
        if (::fstat(file->fd(), &opened) != 0) {
            error = Error::from_errno(path, errno);
            return false;
        }
        if (!S_ISREG(opened.st_mode)) {
            error = Error(path + ": not a regular file");
            return false;
        }
        if (static_cast<std::uint64_t>(opened.st_dev) != device ||
            static_cast<std::uint64_t>(opened.st_ino) != inode ||
            static_cast<std::uint64_t>(opened.st_size) != length) {
            error = Error(path + ": the file changed while it was read");
            return false;
        }
        return true;
    }

    void run(Shared& shared) {
        if (!file && !open_small_file())
            return;
        const std::size_t window =
            static_cast<std::size_t>(std::min<std::uint64_t>(offset, archive::deflate_window));
        // Grown, never cleared: zeroing up to a MiB for every small file cost more than reading it.
        thread_local std::unique_ptr<std::uint8_t[]> buffer;
        thread_local std::size_t capacity = 0;
        if (capacity < window + length) {
            capacity = std::max<std::size_t>(window + length, 64 * 1024);
            buffer.reset(new std::uint8_t[capacity]);
        }
        std::span<std::uint8_t> input(buffer.get(), window + length);
        auto got = file->pread_fully(input, offset - window);
        if (got.is_error()) {
            error = got.release_error();
            return;
        }
        if (got.value() != input.size()) {
            error = Error("the file changed while it was read");
            return;
        }
        std::span<const std::uint8_t> all = input;
        auto data = all.subspan(window);
        crc = archive::crc32_update(0, data);
        output = shared.take_output();
        auto deflated = archive::deflate_piece(all.first(window), data, last, level, output);
        if (deflated.is_error())
            error = deflated.release_error();
        // A small file's descriptor goes as soon as it is read, not when the piece is written.
        if (!path.empty())
            file.reset();
    }
};

PackageWriter::PackageWriter(archive::ZipWriter& writer, archive::ZipEntryOptions options)
    : m_writer(writer), m_options(std::move(options)), m_shared(std::make_shared<Shared>()),
      // Big files: two pieces per worker. Small files: many more, so that the
      // writer seldom waits for the oldest one while the others are done.
      m_in_flight_limit(std::max<std::size_t>(64, 64 * compression_pool().size())),
      m_in_flight_bytes_limit(std::max<std::size_t>(4, 2 * compression_pool().size()) * piece_size) {
    m_options.method = archive::ZipMethod::Deflate;
}

PackageWriter::~PackageWriter() {
    m_shared->cancelled = true;
}

ErrorOr<void> PackageWriter::add_folder(std::string name) {
    m_steps.push_back({Step::Kind::Folder, std::move(name), nullptr});
    return write_ready();
}

ErrorOr<void> PackageWriter::add_file(std::string name, std::shared_ptr<FileDescriptor> file,
                                      std::uint64_t size) {
    m_steps.push_back({Step::Kind::FileStart, std::move(name), nullptr});
    std::uint64_t offset = 0;
    do {
        auto piece = std::make_shared<Piece>();
        piece->file = file;
        piece->offset = offset;
        piece->length = std::min<std::uint64_t>(piece_size, size - offset);
        piece->last = offset + piece->length == size;
        offset += piece->length;
        TRY(post_piece(std::move(piece)));
    } while (offset < size);
    m_steps.push_back({Step::Kind::FileEnd, {}, nullptr});
    return write_ready();
}

ErrorOr<void> PackageWriter::add_small_file(std::string name, std::string path, std::uint64_t device,
                                            std::uint64_t inode, std::uint64_t size) {
    if (size > piece_size)
        return Error(path + ": too large to be read in one piece");
    m_steps.push_back({Step::Kind::FileStart, std::move(name), nullptr});
    auto piece = std::make_shared<Piece>();
    piece->path = std::move(path);
    piece->device = device;
    piece->inode = inode;
    piece->length = size;
    piece->last = true;
    TRY(post_piece(std::move(piece)));
    m_steps.push_back({Step::Kind::FileEnd, {}, nullptr});
    return write_ready();
}

ErrorOr<void> PackageWriter::post_piece(std::shared_ptr<Piece> piece) {
    while (m_in_flight > 0 &&
           (m_in_flight >= m_in_flight_limit || m_in_flight_bytes + piece->length > m_in_flight_bytes_limit))
        TRY(write_front());
    piece->level = m_options.level.value_or(6);
    m_steps.push_back({Step::Kind::Piece, {}, piece});
    ++m_in_flight;
    m_in_flight_bytes += piece->length;
    // Small files go to the workers a handful at a time: waking a worker for each
    // of thousands of files cost the walk more than reading them. Pieces of large
    // files go at once, after what is already gathered, so the oldest run first.
    const bool small = !piece->path.empty();
    m_batch_bytes += piece->length;
    m_batch.push_back(std::move(piece));
    if (!small || m_batch.size() >= batch_pieces || m_batch_bytes >= batch_bytes)
        post_batch();
    return {};
}

void PackageWriter::post_batch() {
    if (m_batch.empty())
        return;
    compression_pool().post([batch = std::exchange(m_batch, {}), shared = m_shared] {
        for (const auto& piece : batch) {
            // The writer waits for every piece, so a piece must finish whatever happens.
            try {
                if (!shared->cancelled)
                    piece->run(*shared);
                else
                    piece->error = Error("cancelled");
            } catch (const std::exception& exception) {
                piece->error = Error(std::string("deflate: ") + exception.what());
            }
            std::lock_guard lock(shared->mutex);
            piece->finished = true;
            shared->done.notify_all();
        }
    });
    m_batch_bytes = 0;
}

bool PackageWriter::front_is_ready() {
    const Step& step = m_steps.front();
    if (step.kind != Step::Kind::Piece)
        return true;
    std::lock_guard lock(m_shared->mutex);
    return step.piece->finished;
}

ErrorOr<void> PackageWriter::write_front() {
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    switch (step.kind) {
    case Step::Kind::Folder:
        return m_writer.add_directory(step.name, m_options);
    case Step::Kind::FileStart:
        m_crc = 0;
        m_size = 0;
        return m_writer.start_raw_file(step.name, m_options);
    case Step::Kind::FileEnd:
        return m_writer.finish_raw_file(m_crc, m_size);
    case Step::Kind::Piece:
        break;
    }
    Piece& piece = *step.piece;
    // What this waits for may still be gathered here.
    post_batch();
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->done.wait(lock, [&piece] { return piece.finished; });
    }
    --m_in_flight;
    m_in_flight_bytes -= piece.length;
    if (piece.error)
        return *piece.error;
    m_crc = archive::crc32_combine(m_crc, piece.crc, piece.length);
    m_size += piece.length;
    TRY(m_writer.write_raw(piece.output));
    std::lock_guard lock(m_shared->mutex);
    m_shared->spare_outputs.push_back(std::move(piece.output));
    return {};
}

ErrorOr<void> PackageWriter::write_ready() {
    while (!m_steps.empty() && front_is_ready())
        TRY(write_front());
    return {};
}

ErrorOr<void> PackageWriter::finish() {
    while (!m_steps.empty())
        TRY(write_front());
    return {};
}

} // namespace tessivar::commands
