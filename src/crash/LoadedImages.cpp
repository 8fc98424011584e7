/*
 * Lists the ELF images mapped into the running process and formats such lists as event JSON.
 * loaded_images_of_self walks the dynamic linker's list, measures the span of each image's load
 * segments and hands its note segments to find_build_id. debug_images then writes one entry per
 * image, with code_id_of and debug_id_of supplying the ids. Nothing is kept between calls.
 */
#include "crash/LoadedImages.h"

#include <elf.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tessivar::crash {

// Walks the notes in turn: a 12-byte header, then name and descriptor, each padded to 4 bytes. For
// a 20-byte build id with the name "GNU" and its zero, the id starts 16 bytes into the note and
// the next note 36 bytes in.
std::optional<Bytes> find_build_id(std::span<const std::uint8_t> notes) {
    std::size_t offset = 0;
    auto align4 = [](std::size_t value) { return (value + 3) & ~std::size_t{3}; };
    while (offset + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + offset, sizeof header);
        offset += sizeof header;
        std::size_t name_size = align4(header.n_namesz);
        std::size_t desc_size = align4(header.n_descsz);
        // offset never exceeds the block size here, and the second test runs only when the first
        // passes, so neither subtraction can wrap below zero.
        if (name_size > notes.size() - offset || desc_size > notes.size() - offset - name_size)
            return std::nullopt;
        bool gnu = header.n_namesz == 4 && std::memcmp(notes.data() + offset, "GNU", 4) == 0;
        if (gnu && header.n_type == NT_GNU_BUILD_ID && header.n_descsz > 0) {
            auto begin = notes.begin() + static_cast<std::ptrdiff_t>(offset + name_size);
            return Bytes(begin, begin + header.n_descsz);
        }
        offset += name_size + desc_size;
    }
    return std::nullopt;
}

std::vector<LoadedImage> loaded_images_of_self() {
    std::vector<LoadedImage> images;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& list = *static_cast<std::vector<LoadedImage>*>(data);
            LoadedImage image;
            std::uint64_t low = UINT64_MAX;
            std::uint64_t high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& header = info->dlpi_phdr[i];
                if (header.p_type == PT_LOAD) {
                    // The start is rounded down to a 4 KiB boundary: a lowest segment at 0x1234
                    // gives low 0x1000.
                    low = std::min<std::uint64_t>(low, header.p_vaddr & ~std::uint64_t{0xfff});
                    high = std::max<std::uint64_t>(high, header.p_vaddr + header.p_memsz);
                } else if (header.p_type == PT_NOTE && image.build_id.empty()) {
                    // The notes are read straight from mapped memory, which works only because the
                    // image belongs to this process.
                    auto* notes = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + header.p_vaddr);
                    if (auto id = find_build_id({notes, header.p_memsz}))
                        image.build_id = std::move(*id);
                }
            }
            // Without a load segment there is no range to report. Returning 0 lets dl_iterate_phdr
            // go on; any other value would end the walk.
            if (low == UINT64_MAX)
                return 0;
            image.base = info->dlpi_addr + low;
            image.size = high - low;
            image.path = info->dlpi_name ? info->dlpi_name : "";
            if (image.path.empty()) {
                // The executable itself is listed without a name.
                char path[PATH_MAX];
                // readlink adds no terminating zero, so the path is taken by its length; on
                // failure it stays empty.
                auto length = readlink("/proc/self/exe", path, sizeof path - 1);
                if (length > 0)
                    image.path.assign(path, static_cast<std::size_t>(length));
            }
            list.push_back(std::move(image));
            return 0;
        },
        &images);
    return images;
}

std::string code_id_of(const Bytes& build_id) {
    std::string text;
    char digits[3];
    for (auto byte : build_id) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::string debug_id_of(const Bytes& build_id) {
    std::uint8_t guid[16] = {};
    std::memcpy(guid, build_id.data(), std::min<std::size_t>(build_id.size(), 16));
    // The first three GUID fields are byte-swapped: 01 02 03 04 05 06 07 08 prints as
    // 04030201-0605-0807. A build id shorter than 16 bytes is padded with zeros.
    std::reverse(guid, guid + 4);
    std::reverse(guid + 4, guid + 6);
    std::reverse(guid + 6, guid + 8);
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  guid[0], guid[1], guid[2], guid[3], guid[4], guid[5], guid[6], guid[7], guid[8], guid[9],
                  guid[10], guid[11], guid[12], guid[13], guid[14], guid[15]);
    return text;
}

Json debug_images(const std::vector<LoadedImage>& images) {
    Json list = Json::array();
    char address[24];
    for (const auto& image : images) {
        std::snprintf(address, sizeof address, "0x%llx", static_cast<unsigned long long>(image.base));
        Json entry{
            {"type", "elf"}, {"code_file", image.path}, {"image_addr", address}, {"image_size", image.size}};
        // An image without a build id is still listed, but with neither id key.
        if (!image.build_id.empty()) {
            entry["code_id"] = code_id_of(image.build_id);
            entry["debug_id"] = debug_id_of(image.build_id);
        }
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace tessivar::crash
