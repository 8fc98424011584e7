/*
 * Turns the compressed bytes of one archive entry back into data, with decoder classes for the
 * supported formats and a factory that picks one by method number. The factory hands out a
 * library-backed decoder only after its init() has succeeded; decode() is then called repeatedly
 * with whatever input and output space there is. Those decoders keep their stream state between
 * calls and report what they consumed and produced, so the caller must pass unconsumed input
 * again.
 */
#include "archive/Decompressor.h"

#include "archive/ZipFormat.h"

#include <algorithm>
#include <bzlib.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <lzma.h>
#include <string>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace tessivar::archive {

static Error damaged() {
    return Error("damaged compressed data");
}

// Input handed to a C library in one call never exceeds what its counters hold.
static std::size_t clamp_uint(std::size_t n) {
    // A 5 GiB span becomes 4294967295 bytes here; the rest stays unconsumed, and the caller passes
    // it again.
    return std::min<std::size_t>(n, UINT_MAX);
}

namespace {

class StoredDecoder final : public Decompressor {
public:
    ErrorOr<Progress> decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             bool input_ends) override {
        std::size_t n = std::min(input.size(), output.size());
        // Empty spans may hold null pointers, which memcpy must not be given even for a zero
        // count.
        if (n)
            std::memcpy(output.data(), input.data(), n);
        // Finishing needs both the end of input and room for it: with 100 bytes left and 60 of
        // space, this reports 60 and not finished.
        return Progress{n, n, input_ends && n == input.size()};
    }
};

class DeflateDecoder final : public Decompressor {
public:
    DeflateDecoder() = default;
    ~DeflateDecoder() override {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    DeflateDecoder(const DeflateDecoder&) = delete;
    DeflateDecoder& operator=(const DeflateDecoder&) = delete;

    ErrorOr<void> init() {
        // Negative window bits select raw deflate, the form in ZIP entries, with no zlib header or
        // checksum; MAX_WBITS accepts the full 32 KiB window.
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            return Error("cannot start the deflate decoder");
        m_ready = true;
        return {};
    }

    // The end-of-input flag is not needed, since a deflate stream marks its own end; truncated
    // input shows up as a call without progress.
    ErrorOr<Progress> decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             bool) override {
        input = input.first(clamp_uint(input.size()));
        output = output.first(clamp_uint(output.size()));
        m_stream.next_in = const_cast<Bytef*>(input.data());
        m_stream.avail_in = static_cast<uInt>(input.size());
        m_stream.next_out = output.data();
        m_stream.avail_out = static_cast<uInt>(output.size());
        int status = inflate(&m_stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means that no progress was possible with these buffers, so it is
        // reported as zero consumed and produced rather than as damage.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return damaged();
        return Progress{input.size() - m_stream.avail_in, output.size() - m_stream.avail_out,
                        status == Z_STREAM_END};
    }

private:
    z_stream m_stream{};
    bool m_ready{false};
};

class Bzip2Decoder final : public Decompressor {
public:
    Bzip2Decoder() = default;
    ~Bzip2Decoder() override {
        if (m_ready)
            BZ2_bzDecompressEnd(&m_stream);
    }
    Bzip2Decoder(const Bzip2Decoder&) = delete;
    Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

    ErrorOr<void> init() {
        if (BZ2_bzDecompressInit(&m_stream, 0, 0) != BZ_OK)
            return Error("cannot start the bzip2 decoder");
        m_ready = true;
        return {};
    }

    ErrorOr<Progress> decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             bool) override {
        // The sizes given to the library are kept, because it counts avail_in and avail_out down:
        // 4096 in with 1000 left means 3096 consumed.
        std::size_t in_size = clamp_uint(input.size());
        std::size_t out_size = clamp_uint(output.size());
        m_stream.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input.data()));
        m_stream.avail_in = static_cast<unsigned>(in_size);
        m_stream.next_out = reinterpret_cast<char*>(output.data());
        m_stream.avail_out = static_cast<unsigned>(out_size);
        int status = BZ2_bzDecompress(&m_stream);
        if (status != BZ_OK && status != BZ_STREAM_END)
            return damaged();
        return Progress{in_size - m_stream.avail_in, out_size - m_stream.avail_out, status == BZ_STREAM_END};
    }

private:
    bz_stream m_stream{};
    bool m_ready{false};
};

// liblzma drives both the ZIP form of LZMA (method 14: a small header, then a
// raw LZMA1 stream) and XZ (method 95: a complete .xz stream).
class LzmaDecoder final : public Decompressor {
public:
    enum class Form { ZipLzma, Xz };

    LzmaDecoder(Form form, std::uint64_t uncompressed_size) : m_form(form), m_size(uncompressed_size) {}
    // lzma_end accepts a stream still in its LZMA_STREAM_INIT state, so this holds even when no
    // decoder was started.
    ~LzmaDecoder() override { lzma_end(&m_stream); }
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    ErrorOr<void> init() {
        // Only XZ can start here, as its stream describes itself; ZIP LZMA has to wait for the
        // properties at the front of the data, so decode() starts it.
        if (m_form == Form::Xz) {
            // Enough for any preset, "extreme" included, far below what a forged header may ask.
            constexpr std::uint64_t memory_limit = 256u << 20;
            if (lzma_stream_decoder(&m_stream, memory_limit, 0) != LZMA_OK)
                return Error("cannot start the xz decoder");
            m_ready = true;
        }
        return {};
    }

    ErrorOr<Progress> decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             bool input_ends) override {
        Progress progress;
        // In the ZIP LZMA form m_ready stays false until the header is complete, which may take
        // several calls; the bytes gathered so far wait in m_header.
        if (!m_ready) {
            // Version (2 bytes), properties size (2 bytes), then the properties.
            while (!input.empty() && (m_header.size() < 4 || m_header.size() < 4u + load_u16(&m_header[2]))) {
                // A properties size of 5 makes the header 4 + 5 = 9 bytes, and the size field is
                // read only once 4 bytes are there.
                m_header.push_back(input.front());
                input = input.subspan(1);
                ++progress.consumed;
            }
            if (m_header.size() < 4 || m_header.size() < 4u + load_u16(&m_header[2])) {
                if (input_ends)
                    return damaged();
                return progress;
            }
            TRY(start_raw());
        }
        std::size_t in_size = input.size();
        std::size_t out_size = output.size();
        m_stream.next_in = input.data();
        m_stream.avail_in = in_size;
        m_stream.next_out = output.data();
        m_stream.avail_out = out_size;
        lzma_ret status = lzma_code(&m_stream, input_ends ? LZMA_FINISH : LZMA_RUN);
        progress.consumed += in_size - m_stream.avail_in;
        progress.produced = out_size - m_stream.avail_out;
        if (status == LZMA_STREAM_END) {
            progress.finished = true;
            return progress;
        }
        if (status == LZMA_BUF_ERROR)
            return progress; // no progress possible; the caller decides whether that is a truncation
        if (status == LZMA_MEMLIMIT_ERROR || status == LZMA_MEM_ERROR)
            return Error("compressed data needs too much memory");
        if (status != LZMA_OK)
            return damaged();
        return progress;
    }

private:
    // Sets up the raw LZMA1 decoder from the gathered header; it needs the complete m_header and
    // runs before the first lzma_code() call.
    ErrorOr<void> start_raw() {
        std::uint16_t properties_size = load_u16(&m_header[2]);
        if (properties_size != 5)
            return damaged();
        lzma_filter filters[2]{};
        // The extended LZMA1 filter takes the uncompressed size from outside, as a raw stream has
        // no field for it.
        filters[0].id = LZMA_FILTER_LZMA1EXT;
        filters[1].id = LZMA_VLI_UNKNOWN;
        if (lzma_properties_decode(&filters[0], nullptr, &m_header[4], properties_size) != LZMA_OK)
            return damaged();
        auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
        // The window never needs to exceed the output, so a forged dictionary size
        // cannot reserve more memory than the entry claims to hold.
        std::uint64_t needed = std::max<std::uint64_t>(m_size, LZMA_DICT_SIZE_MIN);
        // A header asking for 64 MiB in a 1000-byte entry gets 4096, the minimum; for a
        // 100000-byte entry it gets 100000.
        options->dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(options->dict_size, needed));
        // The stream may stop at an end marker or simply at m_size bytes; both count as the end.
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        lzma_set_ext_size(*options, m_size);
        lzma_ret status = lzma_raw_decoder(&m_stream, filters);
        // liblzma allocated the options with malloc, as no allocator was given, and needs them
        // only while the decoder is set up.
        free(filters[0].options);
        if (status != LZMA_OK)
            return damaged();
        m_ready = true;
        return {};
    }

    Form m_form;
    std::uint64_t m_size;
    lzma_stream m_stream = LZMA_STREAM_INIT;
    bool m_ready{false};
    std::vector<std::uint8_t> m_header;
};

class ZstdDecoder final : public Decompressor {
public:
    ZstdDecoder() : m_context(ZSTD_createDCtx()) {}
    ~ZstdDecoder() override { ZSTD_freeDCtx(m_context); }
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;

    ErrorOr<void> init() {
        if (!m_context)
            return Error("cannot start the zstd decoder");
        return {};
    }

    ErrorOr<Progress> decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                             bool input_ends) override {
        ZSTD_inBuffer in{input.data(), input.size(), 0};
        ZSTD_outBuffer out{output.data(), output.size(), 0};
        // Zero means a frame was fully decoded and flushed; other non-error values are just a hint
        // for the next input size.
        std::size_t status = ZSTD_decompressStream(m_context, &out, &in);
        if (ZSTD_isError(status))
            return damaged();
        // Frames may follow one another; the data ends with the input after a complete frame.
        bool finished = status == 0 && in.pos == in.size && input_ends;
        return Progress{in.pos, out.pos, finished};
    }

private:
    ZSTD_DCtx* m_context;
};

} // namespace

// When init() fails, TRY returns its error and the unique_ptr destroys the half-started decoder.
template <typename Decoder, typename... Args>
static ErrorOr<std::unique_ptr<Decompressor>> make_decoder(Args&&... args) {
    auto decoder = std::make_unique<Decoder>(std::forward<Args>(args)...);
    TRY(decoder->init());
    return std::unique_ptr<Decompressor>(std::move(decoder));
}

ErrorOr<std::unique_ptr<Decompressor>> Decompressor::create(std::uint16_t method,
                                                            std::uint64_t uncompressed_size) {
    // A number that is no known method matches no case and falls through to the error at the end.
    switch (static_cast<ZipMethod>(method)) {
    case ZipMethod::Stored:
        return std::unique_ptr<Decompressor>(std::make_unique<StoredDecoder>());
    case ZipMethod::Deflate:
        return make_decoder<DeflateDecoder>();
    case ZipMethod::Bzip2:
        return make_decoder<Bzip2Decoder>();
    case ZipMethod::Lzma:
        return make_decoder<LzmaDecoder>(LzmaDecoder::Form::ZipLzma, uncompressed_size);
    case ZipMethod::Xz:
        return make_decoder<LzmaDecoder>(LzmaDecoder::Form::Xz, uncompressed_size);
    case ZipMethod::Zstd:
    case ZipMethod::ZstdLegacy:
        return make_decoder<ZstdDecoder>();
    case ZipMethod::Aes:
        return Error("encrypted entry");
    }
    return Error("unsupported compression method " + std::to_string(method));
}

} // namespace tessivar::archive
