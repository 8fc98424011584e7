#pragma once

#include "core/Json.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessivar::crash {

// One ELF image mapped into a process.
struct LoadedImage {
    std::string path;
    std::uint64_t base{0};
    std::uint64_t size{0};
    Bytes build_id; // empty when the image has no GNU build-id note
};

// The images of this process, from the dynamic linker's list.
std::vector<LoadedImage> loaded_images_of_self();

// The GNU build id in a block of ELF notes.
std::optional<Bytes> find_build_id(std::span<const std::uint8_t> notes);

// The build id as hexadecimal text (the "code id").
std::string code_id_of(const Bytes& build_id);
// The first 16 bytes of the build id as a GUID, fields in little-endian order
// (the "debug id" symbol servers index ELF files by).
std::string debug_id_of(const Bytes& build_id);

// The "debug_meta" images list of an event.
Json debug_images(const std::vector<LoadedImage>& images);

} // namespace tessivar::crash
