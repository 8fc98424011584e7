#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessivar::ipc {

enum class ArgType { String, Boolean, StringList, ObjectList };
enum class Presence { Required, Optional };

struct ArgSpec {
    std::string_view key;
    ArgType type;
    Presence presence{Presence::Required};
};

using ArgValue = std::variant<std::monostate, std::string, bool, std::vector<std::string>, std::vector<Json>>;

// Arguments decoded strictly in table order; an absent optional is monostate.
class Arguments {
public:
    // The first missing (when required) or ill-typed key rejects the whole call.
    static ErrorOr<Arguments> decode(std::string_view command, std::span<const ArgSpec> specs,
                                     const Json& object);

    const std::string& string(std::size_t index) const { return std::get<std::string>(m_values[index]); }
    bool boolean(std::size_t index) const { return std::get<bool>(m_values[index]); }
    // The objects of an ObjectList, each still to be read by the command's own rules.
    const std::vector<Json>& objects(std::size_t index) const {
        return std::get<std::vector<Json>>(m_values[index]);
    }
    std::optional<std::string> optional_string(std::size_t index) const;
    std::optional<std::vector<std::string>> optional_string_list(std::size_t index) const;

private:
    std::vector<ArgValue> m_values;
};

// The shell's argument error: names the key and the command.
std::string argument_error(std::string_view command, std::string_view key, std::string_view cause);

} // namespace tessivar::ipc
