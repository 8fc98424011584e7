#include "archive/DeflatePiece.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

namespace tessivar::archive {

namespace {

// A deflate state costs about 256 KiB to set up, so each thread keeps one per level.
class ThreadDeflater {
public:
    ThreadDeflater() = default;
    ~ThreadDeflater() {
        if (m_level >= 0)
            deflateEnd(&m_stream);
    }
    ThreadDeflater(const ThreadDeflater&) = delete;
    ThreadDeflater& operator=(const ThreadDeflater&) = delete;

    z_stream* ready(int level) {
        if (m_level == level) {
            if (deflateReset(&m_stream) == Z_OK)
                return &m_stream;
            return nullptr;
        }
        if (m_level >= 0)
            deflateEnd(&m_stream);
        m_stream = z_stream{};
        m_level = -1;
        if (deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return nullptr;
        m_level = level;
        return &m_stream;
    }

private:
    z_stream m_stream{};
    int m_level{-1};
};

// libdeflate compresses a whole buffer at once, two to three times faster than
// zlib at the same level; it has no dictionary and no sync flush, so it serves
// the pieces that are a stream of their own: small files.
class ThreadWholeDeflater {
public:
    libdeflate_compressor* ready(int level) {
        if (m_level != level) {
            m_compressor.reset(libdeflate_alloc_compressor(level));
            m_level = m_compressor ? level : -1;
        }
        return m_compressor.get();
    }

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
    };
    std::unique_ptr<libdeflate_compressor, Free> m_compressor;
    int m_level{-1};
};

ErrorOr<void> deflate_whole(std::span<const std::uint8_t> input, int level,
                            std::vector<std::uint8_t>& output) {
    thread_local ThreadWholeDeflater deflater;
    libdeflate_compressor* compressor = deflater.ready(level);
    if (!compressor)
        return Error("cannot start the deflate encoder");
    const std::size_t used = output.size();
    const std::size_t room = libdeflate_deflate_compress_bound(compressor, input.size());
    output.resize(used + room);
    const std::size_t written =
        libdeflate_deflate_compress(compressor, input.data(), input.size(), output.data() + used, room);
    if (written == 0)
        return Error("deflate failed");
    output.resize(used + written);
    return {};
}

} // namespace

ErrorOr<void> deflate_piece(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input,
                            bool last, int level, std::vector<std::uint8_t>& output) {
    if (dictionary.empty() && last && level >= 1 && level <= 9)
        return deflate_whole(input, level, output);
    thread_local ThreadDeflater deflater;
    z_stream* stream = deflater.ready(level);
    if (!stream)
        return Error("cannot start the deflate encoder");
    if (dictionary.size() > deflate_window)
        dictionary = dictionary.last(deflate_window);
    if (!dictionary.empty() &&
        deflateSetDictionary(stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
        return Error("cannot prime the deflate encoder");

    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    // Pieces are at most a few MiB, well inside zlib's 32-bit counters.
    stream->next_in = const_cast<Bytef*>(input.data());
    stream->avail_in = static_cast<uInt>(input.size());
    // Room for the worst case plus the sync-flush marker, so one call nearly always does.
    std::size_t room = deflateBound(stream, static_cast<uLong>(input.size())) + 16;
    for (;;) {
        std::size_t used = output.size();
        output.resize(used + room);
        stream->next_out = output.data() + used;
        stream->avail_out = static_cast<uInt>(room);
        int status = deflate(stream, flush);
        output.resize(output.size() - stream->avail_out);
        if (status == Z_STREAM_ERROR)
            return Error("deflate failed");
        // A full output area means more may be pending.
        bool complete = last ? status == Z_STREAM_END : stream->avail_out != 0;
        if (complete)
            return {};
        room = 64 * 1024;
    }
}

} // namespace tessivar::archive
