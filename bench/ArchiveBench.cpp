// Runs one archive or folder command on the given paths, for bench/*.sh to time
// against the reference tools. Exit status 0 when the command answered true.
//
//   tessivar_bench pack <folder> <zip>
//   tessivar_bench extract <zip> <folder>
//   tessivar_bench copy <folder> <folder>

#include "commands/CopyUtils.h"
#include "commands/Extract.h"
#include "commands/ZipUtils.h"

#include <cstdio>
#include <optional>
#include <string_view>

using namespace tessivar::commands;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s pack|extract|copy <from> <to>\n", argv[0]);
        return 2;
    }
    std::string_view command = argv[1];
    tessivar::ErrorOr<void> result = tessivar::Error("unknown command");
    if (command == "pack")
        result = package_pack(argv[2], argv[3], std::nullopt, std::nullopt);
    else if (command == "extract")
        result = decompress_zip_file(argv[2], argv[3], false, std::nullopt);
    else if (command == "copy")
        result = copy_folder_command(argv[2], argv[3], std::nullopt, std::nullopt, std::nullopt);
    else
        return 2;
    if (result.is_error())
        std::fprintf(stderr, "%s\n", result.error().message().c_str());
    const bool ok = !result.is_error();
    return ok ? 0 : 1;
}
