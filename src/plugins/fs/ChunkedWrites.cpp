#include "plugins/fs/ChunkedWrites.h"

#include "core/TemporaryFile.h"
#include "plugins/fs/FileIo.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

namespace tessivar::plugins {

// Bounds the open descriptors and temporary files a page can hold at once.
static constexpr std::size_t max_uploads = 16;
// A file comes in a few hundred parts as a rule; a part far smaller than its
// share announces a file it could never fill, and only reserves space.
static constexpr std::uint64_t max_parts = 65536;

struct ChunkedWrites::Upload {
    std::filesystem::path target;
    std::uint64_t total{0};
    std::optional<TemporaryFile> file;
    std::map<std::uint64_t, std::uint64_t> parts; // offset → length, reserved before writing
    std::uint64_t received{0};
    int writing{0};
    bool failed{false};
    std::chrono::steady_clock::time_point touched;
};

ChunkedWrites::~ChunkedWrites() = default;

static bool valid_id(const std::string& id) {
    if (id.size() < 8 || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

ErrorOr<bool> ChunkedWrites::write(const std::filesystem::path& target, const Part& part,
                                   std::span<const std::uint8_t> data) {
    if (!valid_id(part.id))
        return Error("a chunked write needs an id of 8 to 64 letters, digits, - or _");
    if (part.total > file_io::max_file_size)
        return Error("file too large: " + target.string());
    const std::uint64_t length = data.size();
    if (part.offset > part.total || length > part.total - part.offset)
        return Error("a part of " + target.string() + " lies outside the file");
    if (length == 0 && part.total != 0)
        return Error("a part of " + target.string() + " is empty");
    if (part.offset + length < part.total && length < part.total / max_parts)
        return Error("a part of " + target.string() + " is too small for the file it belongs to");

    std::shared_ptr<Upload> upload;
    {
        std::lock_guard lock(m_mutex);
        auto now = std::chrono::steady_clock::now();
        std::erase_if(m_uploads, [&](const auto& entry) {
            return entry.second->writing == 0 && now - entry.second->touched > abandon_after;
        });
        auto& slot = m_uploads[part.id];
        if (!slot) {
            if (m_uploads.size() > max_uploads) {
                m_uploads.erase(part.id);
                return Error("too many files are being written at once");
            }
            // The whole file must fit beside the ones already being written.
            std::uint64_t reserved = part.total;
            for (const auto& [id, other] : m_uploads) {
                if (other)
                    reserved += other->total - std::min(other->total, other->received);
            }
            struct statvfs disk {};
            if (::statvfs(target.parent_path().c_str(), &disk) == 0 &&
                static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < reserved) {
                m_uploads.erase(part.id);
                return Error("not enough free space to write " + target.string());
            }
            auto created = TemporaryFile::create_beside(target);
            if (created.is_error()) {
                m_uploads.erase(part.id);
                return created.release_error();
            }
            slot = std::make_shared<Upload>();
            slot->target = target;
            slot->total = part.total;
            // Not cut to the full size up front: the file grows with the parts that
            // came, so a write that never completes leaves no large file behind.
            slot->file.emplace(created.release_value());
        }
        upload = slot;
        if (upload->target != target || upload->total != part.total)
            return Error("a part of " + target.string() + " does not match the write it names");
        // Parts may come in any order but never overlap, so counting bytes tells when all are in.
        auto next = upload->parts.lower_bound(part.offset);
        bool overlaps =
            (next != upload->parts.end() && next->first < part.offset + length) ||
            (next != upload->parts.begin() && std::prev(next)->first + std::prev(next)->second > part.offset);
        if (overlaps || (length == 0 && !upload->parts.empty()))
            return Error("a part of " + target.string() + " overlaps another one");
        upload->parts.emplace(part.offset, length);
        upload->writing++;
        upload->touched = now;
    }

    auto written = pwrite_fully(upload->file->fd(), data, part.offset);

    std::unique_lock lock(m_mutex);
    upload->writing--;
    // A retry may already hold the id again; only this write's own entry goes.
    auto forget = [&] {
        if (auto it = m_uploads.find(part.id); it != m_uploads.end() && it->second == upload)
            m_uploads.erase(it);
    };
    if (written.is_error() || upload->failed) {
        upload->failed = true;
        forget();
        // The last part still writing takes the temporary file with it.
        if (upload->writing == 0)
            upload->file.reset();
        if (written.is_error())
            return Error::from_errno("cannot write " + target.string(), written.error().code());
        return Error("the write of " + target.string() + " was abandoned");
    }
    upload->received += length;
    if (upload->received < upload->total)
        return false;
    forget();
    lock.unlock();
    TRY(upload->file->replace(target));
    return true;
}

} // namespace tessivar::plugins
