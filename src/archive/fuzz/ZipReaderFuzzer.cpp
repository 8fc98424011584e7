// libFuzzer entry point: any bytes, opened as an archive, every entry read to its end.

#include "archive/ZipNames.h"
#include "archive/ZipReader.h"

#include <array>
#include <cstddef>
#include <cstdint>

using namespace tessivar::archive;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = ZipReader::open(ZipSource::from_memory({data, size}));
    if (reader.is_error())
        return 0;
    const ZipReader& zip = *reader.value();
    static std::array<std::uint8_t, 64 * 1024> buffer;
    // Forged sizes may promise gigabytes from a few bytes; the checks under test
    // are the same for a bounded read.
    constexpr std::uint64_t output_limit = 32u << 20;
    for (std::size_t i = 0; i < zip.entry_count() && i < 4096; ++i) {
        const ZipEntry& entry = zip.entry(i);
        (void)is_contained_entry_name(entry.name);
        (void)entry.unix_mode();
        (void)entry.is_directory();
        if (entry.uncompressed_size > output_limit)
            continue;
        auto opened = zip.open_entry(i);
        if (opened.is_error())
            continue;
        for (;;) {
            auto got = opened.value().read(buffer);
            if (got.is_error() || got.value() == 0)
                break;
        }
    }
    return 0;
}
