/*
 * Puts several compression libraries behind one streaming interface that appends to a caller's
 * byte vector. The factory picks an encoder for the ZIP method and initialises it, so a caller
 * receives one that is ready for input. Data then goes through compress in pieces of any size, and
 * finish writes out what the library still holds. The encoders with a library stream share one
 * pattern: enlarge the vector, let the library write into the new space, then cut off the unused
 * part.
 */
#include "archive/Compressor.h"

#include <algorithm>
#include <bzlib.h>
#include <climits>
#include <cstdlib>
#include <lzma.h>
#include <string>
#include <zlib.h>
#include <zstd.h>

namespace tessivar::archive {

static constexpr std::size_t output_step = 64 * 1024;

// Makes room at the end of `output` and returns the free area; `commit` keeps what was written.
static std::span<std::uint8_t> spare(std::vector<std::uint8_t>& output, std::size_t at_least) {
    std::size_t used = output.size();
    // Resizing can move the vector's storage, so an area from an earlier call must not be used
    // again; the loops below ask for a new one on each pass.
    output.resize(used + std::max(at_least, output_step));
    return std::span(output).subspan(used);
}

// Expects the area from the latest spare call, still at the end of the vector. With 100 bytes
// held, spare grows the vector to 65636; after 300 written bytes, 65636 - 65536 + 300 leaves 400.
static void commit(std::vector<std::uint8_t>& output, std::span<std::uint8_t> area, std::size_t written) {
    output.resize(output.size() - area.size() + written);
}

namespace {

class StoredEncoder final : public Compressor {
public:
    ErrorOr<void> compress(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) override {
        output.insert(output.end(), input.begin(), input.end());
        return {};
    }
    ErrorOr<void> finish(std::vector<std::uint8_t>&) override { return {}; }
};

class DeflateEncoder final : public Compressor {
public:
    DeflateEncoder() = default;
    ~DeflateEncoder() override {
        // The stream is ended only after a successful init, as there is no encoder state to free
        // before that.
        if (m_ready)
            deflateEnd(&m_stream);
    }
    DeflateEncoder(const DeflateEncoder&) = delete;
    DeflateEncoder& operator=(const DeflateEncoder&) = delete;

    ErrorOr<void> init(int level) {
        // Negative window bits select raw deflate, without the zlib header and checksum, which is
        // the form ZIP entries hold.
        if (deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return Error("cannot start the deflate encoder");
        m_ready = true;
        return {};
    }

    ErrorOr<void> compress(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) override {
        return run(input, output, Z_NO_FLUSH);
    }
    ErrorOr<void> finish(std::vector<std::uint8_t>& output) override { return run({}, output, Z_FINISH); }

private:
    ErrorOr<void> run(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output, int flush) {
        // zlib counts in 32 bits, so very large inputs go in parts.
        do {
            // An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB. The outer loop runs once even for
            // empty input, which is how finish reaches deflate with nothing left to feed.
            auto part = input.first(std::min<std::size_t>(input.size(), 1u << 30));
            input = input.subspan(part.size());
            m_stream.next_in = const_cast<Bytef*>(part.data());
            m_stream.avail_in = static_cast<uInt>(part.size());
            // Only the last part carries the caller's flush mode; Z_FINISH on an earlier part
            // would end the stream before the rest was fed.
            int mode = input.empty() ? flush : Z_NO_FLUSH;
            // A full output area means more may be pending.
            do {
                auto area = spare(output, output_step);
                m_stream.next_out = area.data();
                m_stream.avail_out = static_cast<uInt>(area.size());
                int status = deflate(&m_stream, mode);
                commit(output, area, area.size() - m_stream.avail_out);
                // Z_BUF_ERROR is let through on purpose: if the previous pass filled its area
                // exactly and nothing was pending, this pass makes no progress, leaves space free
                // and ends the loop.
                if (status == Z_STREAM_ERROR)
                    return Error("deflate failed");
            } while (m_stream.avail_out == 0);
        } while (!input.empty());
        return {};
    }

    z_stream m_stream{};
    bool m_ready{false};
};

class Bzip2Encoder final : public Compressor {
public:
    Bzip2Encoder() = default;
    ~Bzip2Encoder() override {
        if (m_ready)
            BZ2_bzCompressEnd(&m_stream);
    }
    Bzip2Encoder(const Bzip2Encoder&) = delete;
    Bzip2Encoder& operator=(const Bzip2Encoder&) = delete;

    ErrorOr<void> init(int level) {
        // bzip2 has no level 0, so a request for 0 becomes 1. The last argument, 0, selects the
        // library's default work factor.
        if (BZ2_bzCompressInit(&m_stream, std::clamp(level, 1, 9), 0, 0) != BZ_OK)
            return Error("cannot start the bzip2 encoder");
        m_ready = true;
        return {};
    }

    ErrorOr<void> compress(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) override {
        while (!input.empty()) {
            auto chunk = input.first(std::min<std::size_t>(input.size(), UINT_MAX));
            input = input.subspan(chunk.size());
            m_stream.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(chunk.data()));
            m_stream.avail_in = static_cast<unsigned>(chunk.size());
            // BZ_RUN without progress is reported as a parameter error, so the library is called
            // only while input remains. Empty input therefore never reaches it.
            while (m_stream.avail_in) {
                auto area = spare(output, output_step);
                m_stream.next_out = reinterpret_cast<char*>(area.data());
                m_stream.avail_out = static_cast<unsigned>(area.size());
                int status = BZ2_bzCompress(&m_stream, BZ_RUN);
                commit(output, area, area.size() - m_stream.avail_out);
                if (status != BZ_RUN_OK)
                    return Error("bzip2 compression failed");
            }
        }
        return {};
    }

    ErrorOr<void> finish(std::vector<std::uint8_t>& output) override {
        m_stream.avail_in = 0;
        for (;;) {
            auto area = spare(output, output_step);
            m_stream.next_out = reinterpret_cast<char*>(area.data());
            m_stream.avail_out = static_cast<unsigned>(area.size());
            int status = BZ2_bzCompress(&m_stream, BZ_FINISH);
            commit(output, area, area.size() - m_stream.avail_out);
            if (status == BZ_STREAM_END)
                return {};
            // BZ_FINISH_OK means that output is still pending, so the loop continues with a fresh
            // area until BZ_STREAM_END.
            if (status != BZ_FINISH_OK)
                return Error("bzip2 compression failed");
        }
    }

private:
    bz_stream m_stream{};
    bool m_ready{false};
};

// Serves two ZIP methods with one liblzma stream: a raw LZMA1 stream behind a small header built
// here, or a complete xz stream that brings its own framing.
class LzmaEncoder final : public Compressor {
public:
    enum class Form { ZipLzma, Xz };

    explicit LzmaEncoder(Form form) : m_form(form) {}
    // No ready flag is needed, because lzma_end accepts a stream that was only set to
    // LZMA_STREAM_INIT.
    ~LzmaEncoder() override { lzma_end(&m_stream); }
    LzmaEncoder(const LzmaEncoder&) = delete;
    LzmaEncoder& operator=(const LzmaEncoder&) = delete;

    ErrorOr<void> init(int level) {
        auto preset = static_cast<std::uint32_t>(std::clamp(level, 0, 9));
        if (m_form == Form::Xz) {
            if (lzma_easy_encoder(&m_stream, preset, LZMA_CHECK_CRC64) != LZMA_OK)
                return Error("cannot start the xz encoder");
            return {};
        }
        lzma_options_lzma options{};
        // This call returns true on failure, unlike the others here, which return a status code.
        if (lzma_lzma_preset(&options, preset))
            return Error("cannot start the LZMA encoder");
        lzma_filter filters[2]{};
        filters[0].id = LZMA_FILTER_LZMA1;
        filters[0].options = &options;
        // The filter list ends at this marker; without it liblzma would read past the one real
        // filter.
        filters[1].id = LZMA_VLI_UNKNOWN;
        std::uint8_t properties[5];
        if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
            return Error("cannot start the LZMA encoder");
        if (lzma_raw_encoder(&m_stream, filters) != LZMA_OK)
            return Error("cannot start the LZMA encoder");
        // ZIP's LZMA header: the LZMA SDK version that defined it (9.20), then the properties.
        m_header = {9, 20, 5, 0};
        // The 5 and 0 before this are the length of the properties as a little-endian 16-bit
        // number, so the header has 4 + 5 = 9 bytes.
        m_header.insert(m_header.end(), properties, properties + 5);
        return {};
    }

    // The raw LZMA1 encoder always ends with an end-of-stream marker.
    std::uint16_t flags() const override { return m_form == Form::ZipLzma ? flag_lzma_end_marker : 0; }

    ErrorOr<void> compress(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) override {
        // Clearing the header after use keeps it to a single copy at the front. It stays empty for
        // xz.
        if (!m_header.empty()) {
            output.insert(output.end(), m_header.begin(), m_header.end());
            m_header.clear();
        }
        return run(input, output, LZMA_RUN);
    }
    ErrorOr<void> finish(std::vector<std::uint8_t>& output) override {
        // Passing empty input writes the header if no compress call came first, so an entry
        // without data still begins with it.
        TRY(compress({}, output));
        return run({}, output, LZMA_FINISH);
    }

private:
    ErrorOr<void> run(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output,
                      lzma_action action) {
        m_stream.next_in = input.data();
        m_stream.avail_in = input.size();
        for (;;) {
            // All input is taken, and what the encoder still buffers comes out in later calls.
            // Calling on without input would end in LZMA_BUF_ERROR, which is treated as a failure
            // below.
            if (action == LZMA_RUN && m_stream.avail_in == 0)
                return {};
            auto area = spare(output, output_step);
            m_stream.next_out = area.data();
            m_stream.avail_out = area.size();
            lzma_ret status = lzma_code(&m_stream, action);
            commit(output, area, area.size() - m_stream.avail_out);
            if (status == LZMA_STREAM_END)
                return {};
            if (status != LZMA_OK)
                return Error("LZMA compression failed");
        }
    }

    Form m_form;
    lzma_stream m_stream = LZMA_STREAM_INIT;
    std::vector<std::uint8_t> m_header; // written before the first compressed byte
};

class ZstdEncoder final : public Compressor {
public:
    ZstdEncoder() : m_context(ZSTD_createCCtx()) {}
    ~ZstdEncoder() override { ZSTD_freeCCtx(m_context); }
    ZstdEncoder(const ZstdEncoder&) = delete;
    ZstdEncoder& operator=(const ZstdEncoder&) = delete;

    ErrorOr<void> init(int level) {
        // Creating the context can fail in the constructor, which cannot report it, so the null
        // check is made here. The level is passed on unclamped, as zstd limits it to its own
        // range.
        if (!m_context || ZSTD_isError(ZSTD_CCtx_setParameter(m_context, ZSTD_c_compressionLevel, level)))
            return Error("cannot start the zstd encoder");
        return {};
    }

    ErrorOr<void> compress(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) override {
        return run(input, output, ZSTD_e_continue);
    }
    ErrorOr<void> finish(std::vector<std::uint8_t>& output) override { return run({}, output, ZSTD_e_end); }

private:
    ErrorOr<void> run(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output,
                      ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{input.data(), input.size(), 0};
        for (;;) {
            auto area = spare(output, ZSTD_CStreamOutSize());
            ZSTD_outBuffer out{area.data(), area.size(), 0};
            std::size_t remaining = ZSTD_compressStream2(m_context, &out, &in, mode);
            commit(output, area, out.pos);
            if (ZSTD_isError(remaining))
                return Error("zstd compression failed");
            // When ending, the return value is the amount still to be flushed, so only 0 means the
            // frame is complete. Otherwise it is enough that the input was consumed; zstd may keep
            // data buffered for later calls.
            if (mode == ZSTD_e_end ? remaining == 0 : in.pos == in.size)
                return {};
        }
    }

    ZSTD_CCtx* m_context;
};

} // namespace

// Without a level, deflate and both LZMA forms use 6, bzip2 uses 9 and zstd uses 3; stored data
// ignores it. Values outside the listed methods leave the switch and reach the same error as Aes.
ErrorOr<std::unique_ptr<Compressor>> Compressor::create(ZipMethod method, std::optional<int> level) {
    switch (method) {
    case ZipMethod::Stored:
        return std::unique_ptr<Compressor>(std::make_unique<StoredEncoder>());
    case ZipMethod::Deflate: {
        auto encoder = std::make_unique<DeflateEncoder>();
        TRY(encoder->init(std::clamp(level.value_or(6), 0, 9)));
        return std::unique_ptr<Compressor>(std::move(encoder));
    }
    case ZipMethod::Bzip2: {
        auto encoder = std::make_unique<Bzip2Encoder>();
        TRY(encoder->init(level.value_or(9)));
        return std::unique_ptr<Compressor>(std::move(encoder));
    }
    case ZipMethod::Lzma:
    case ZipMethod::Xz: {
        auto encoder = std::make_unique<LzmaEncoder>(method == ZipMethod::Lzma ? LzmaEncoder::Form::ZipLzma
                                                                               : LzmaEncoder::Form::Xz);
        TRY(encoder->init(level.value_or(6)));
        return std::unique_ptr<Compressor>(std::move(encoder));
    }
    case ZipMethod::Zstd:
    case ZipMethod::ZstdLegacy: {
        auto encoder = std::make_unique<ZstdEncoder>();
        TRY(encoder->init(level.value_or(3)));
        return std::unique_ptr<Compressor>(std::move(encoder));
    }
    case ZipMethod::Aes:
        break;
    }
    return Error("cannot write compression method " + std::to_string(static_cast<int>(method)));
}

} // namespace tessivar::archive
