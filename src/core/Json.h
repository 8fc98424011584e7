#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace tessivar {

using Json = nlohmann::json;
// Key order is part of several file formats (session.json, manifests).
using OrderedJson = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

} // namespace tessivar
