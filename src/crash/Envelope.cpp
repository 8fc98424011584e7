/*
 * Converts between envelope bytes and a header with a list of items. Parsing moves one offset
 * through the input: next_line() takes a header line, then the payload is taken by its declared
 * length or, without one, up to the next newline. The first malformed header or length fails the
 * whole parse. Serializing writes a length for each item, so binary payloads with newlines in them
 * survive a round trip.
 */
#include "crash/Envelope.h"

#include <algorithm>

namespace tessivar::crash {

std::string Envelope::Item::type() const {
    auto it = header.find("type");
    return it != header.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Several item types share a category; a type not listed here counts under its own name.
std::string Envelope::Item::category() const {
    auto name = type();
    if (name == "event")
        return "error";
    if (name == "session" || name == "sessions")
        return "session";
    if (name == "client_report")
        return "internal";
    return name;
}

// Returns the text up to the next newline and moves the offset past that newline, or to the end
// when there is none. The view points into `bytes` and is valid only as long as they are. The
// offset must not exceed the size.
static std::string_view next_line(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    auto end = std::find(begin, bytes.end(), std::uint8_t('\n'));
    std::string_view line(reinterpret_cast<const char*>(bytes.data()) + offset,
                          static_cast<std::size_t>(end - begin));
    offset += line.size() + (end == bytes.end() ? 0 : 1);
    return line;
}

static ErrorOr<Json> parse_object(std::string_view line, const char* what) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested here.
    Json value = Json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return Error(std::string("crash.envelope: the ") + what + " is not a JSON object");
    return value;
}

ErrorOr<Envelope> Envelope::parse(std::span<const std::uint8_t> bytes) {
    std::size_t offset = 0;
    Envelope envelope(TRY(parse_object(next_line(bytes, offset), "envelope header")));
    while (offset < bytes.size()) {
        auto line = next_line(bytes, offset);
        // Blank lines between and after items carry nothing.
        if (line.empty())
            continue;
        Item item;
        item.header = TRY(parse_object(line, "item header"));
        if (!item.header.contains("type") || !item.header["type"].is_string())
            return Error("crash.envelope: an item has no type");
        auto length = item.header.find("length");
        if (length != item.header.end()) {
            // The offset already stands behind the item's header line, so the length is compared
            // with what is left: with 10 bytes left, 11 is refused. Subtracting avoids the
            // overflow that adding a huge length to the offset could cause. Negative and
            // fractional lengths fail the type test.
            if (!length->is_number_unsigned() || length->get<std::uint64_t>() > bytes.size() - offset)
                return Error("crash.envelope: an item's length does not fit the envelope");
            auto size = length->get<std::size_t>();
            item.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
            offset += size;
            // The newline after a payload is not part of its length and may be missing at the end
            // of the input.
            if (offset < bytes.size() && bytes[offset] == '\n')
                ++offset;
        } else {
            auto payload = next_line(bytes, offset);
            item.payload.assign(payload.begin(), payload.end());
        }
        envelope.m_items.push_back(std::move(item));
    }
    return envelope;
}

void Envelope::add_json_item(std::string_view type, const Json& payload) {
    // Invalid UTF-8 is replaced, since dump() would otherwise throw on it.
    auto text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    Item item{Json{{"type", type}}, Bytes(text.begin(), text.end())};
    m_items.push_back(std::move(item));
}

void Envelope::add_attachment(std::string_view filename, std::string_view attachment_type, Bytes payload) {
    Item item{Json{{"type", "attachment"}, {"filename", filename}, {"attachment_type", attachment_type}},
              std::move(payload)};
    m_items.push_back(std::move(item));
}

Bytes Envelope::serialize() const {
    Bytes out;
    auto append = [&out](std::string_view text) { out.insert(out.end(), text.begin(), text.end()); };
    append(m_header.dump(-1, ' ', false, Json::error_handler_t::replace));
    append("\n");
    for (const auto& item : m_items) {
        // The length is set on a copy and taken from the payload, so a stale one in a parsed
        // header is overwritten and the item stays unchanged.
        Json header = item.header;
        header["length"] = item.payload.size();
        append(header.dump(-1, ' ', false, Json::error_handler_t::replace));
        append("\n");
        out.insert(out.end(), item.payload.begin(), item.payload.end());
        append("\n");
    }
    return out;
}

} // namespace tessivar::crash
