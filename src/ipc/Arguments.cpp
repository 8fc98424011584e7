/*
 * Turns a command's JSON argument object into typed values. decode() walks the spec table,
 * convert() checks each value's JSON type without coercing it, and the results land in m_values in
 * table order. The accessors go by that position, so the order of a command's specs and the
 * indexes it reads with have to change together.
 */
#include "ipc/Arguments.h"

namespace tessivar::ipc {

std::string argument_error(std::string_view command, std::string_view key, std::string_view cause) {
    std::string message = "invalid argument `";
    message += key;
    message += "` for command `";
    message += command;
    message += "`: ";
    message += cause;
    return message;
}

static std::string_view type_name(ArgType type) {
    switch (type) {
    case ArgType::String:
        return "a string";
    case ArgType::Boolean:
        return "a boolean";
    case ArgType::StringList:
        return "a list of strings";
    case ArgType::ObjectList:
        return "a list of objects";
    }
    return "a value";
}

// Gives nothing when the type differs: the number 1 is no boolean, and ["a", 1] fails as a whole
// list. An empty array is a valid list of either kind.
static std::optional<ArgValue> convert(ArgType type, const Json& value) {
    switch (type) {
    case ArgType::String:
        if (value.is_string())
            return value.get<std::string>();
        return std::nullopt;
    case ArgType::Boolean:
        if (value.is_boolean())
            return value.get<bool>();
        return std::nullopt;
    case ArgType::StringList: {
        if (!value.is_array())
            return std::nullopt;
        std::vector<std::string> list;
        for (const auto& item : value) {
            if (!item.is_string())
                return std::nullopt;
            list.push_back(item.get<std::string>());
        }
        return list;
    }
    case ArgType::ObjectList: {
        if (!value.is_array())
            return std::nullopt;
        for (const auto& item : value) {
            if (!item.is_object())
                return std::nullopt;
        }
        return value.get<std::vector<Json>>();
    }
    }
    return std::nullopt;
}

ErrorOr<Arguments> Arguments::decode(std::string_view command, std::span<const ArgSpec> specs,
                                     const Json& object) {
    Arguments arguments;
    for (const auto& spec : specs) {
        const Json* value = nullptr;
        // When the arguments are no object, every key counts as missing, so a call with only
        // optional keys still decodes.
        if (object.is_object()) {
            auto it = object.find(spec.key);
            if (it != object.end())
                value = &*it;
        }
        if (!value || value->is_null()) {
            if (spec.presence == Presence::Required)
                return Error(argument_error(command, spec.key, "missing required key"));
            // Holds the place of the absent value: with the second of three keys left out, the
            // third is still at index 2.
            arguments.m_values.emplace_back(std::monostate{});
            continue;
        }
        auto converted = convert(spec.type, *value);
        if (!converted) {
            std::string cause = "expected ";
            cause += type_name(spec.type);
            cause += ", found ";
            cause += value->type_name();
            return Error(argument_error(command, spec.key, cause));
        }
        arguments.m_values.push_back(std::move(*converted));
    }
    return arguments;
}

std::optional<std::string> Arguments::optional_string(std::size_t index) const {
    // get_if gives null for monostate, so an absent key comes back as nullopt. The index must lie
    // within the spec table.
    if (auto* value = std::get_if<std::string>(&m_values[index]))
        return *value;
    return std::nullopt;
}

std::optional<std::vector<std::string>> Arguments::optional_string_list(std::size_t index) const {
    if (auto* value = std::get_if<std::vector<std::string>>(&m_values[index]))
        return *value;
    return std::nullopt;
}

} // namespace tessivar::ipc
