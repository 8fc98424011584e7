#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::crash {

// One Sentry envelope: a JSON header line and items, each a JSON header line
// followed by its payload bytes.
class Envelope {
public:
    struct Item {
        Json header;
        Bytes payload;

        std::string type() const;
        // The rate-limit category the item counts against ("error", "session", ...).
        std::string category() const;
    };

    Envelope() = default;
    explicit Envelope(Json header) : m_header(std::move(header)) {}

    // Strict: every header must be a JSON object and every declared length must fit.
    static ErrorOr<Envelope> parse(std::span<const std::uint8_t> bytes);

    Json& header() { return m_header; }
    const Json& header() const { return m_header; }
    std::vector<Item>& items() { return m_items; }
    const std::vector<Item>& items() const { return m_items; }

    void add_json_item(std::string_view type, const Json& payload);
    void add_attachment(std::string_view filename, std::string_view attachment_type, Bytes payload);

    Bytes serialize() const;

private:
    Json m_header = Json::object();
    std::vector<Item> m_items;
};

} // namespace tessivar::crash
