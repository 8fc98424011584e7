// Writes the seed archives of the reader's fuzzer into the folder given, and
// makes the (initially empty) folder where the fuzzer keeps what it finds.

#include "ZipFixtures.h"

#include <cstdio>
#include <filesystem>

using namespace tessivar;
using namespace tessivar::testing;
using archive::ZipMethod;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <seed folder> <corpus folder>\n", argv[0]);
        return 2;
    }
    std::string seeds = argv[1];
    std::filesystem::create_directories(seeds);
    std::filesystem::create_directories(argv[2]);
    const std::string text = text_bytes(3000, 1);
    const std::string noise = random_bytes(300, 2);
    int index = 0;
    for (ZipMethod method : {ZipMethod::Stored, ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Lzma,
                             ZipMethod::Xz, ZipMethod::Zstd}) {
        for (int form = 0; form < 4; ++form) {
            archive::ZipEntryOptions options;
            options.large_file = form & 1;
            options.data_descriptor = form & 2;
            options.mark_utf8 = form != 3;
            write_zip(seeds + "/seed-" + std::to_string(index++) + ".zip",
                      {{"dir", "", method, true},
                       {"dir/text.json", text, method},
                       {"noise.bin", noise, method},
                       {"caf\x82.txt", "", method}},
                      options);
        }
    }
    write_zip(seeds + "/empty.zip", {});
    // Saturated headers send the reader through the Zip64 extra fields and end records.
    write_file(seeds + "/zip64.zip", zip64_archive({{"dir/text.json", text}, {"noise.bin", noise}}));
    write_file(seeds + "/overlapping.zip", overlapping_archive(3, 2000));
    return 0;
}
