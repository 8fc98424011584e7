/*
 * Cuts a listing into pages and keeps what is left over for later calls. The first page is built
 * before anything is stored, and only a listing with names remaining joins the queue, under a
 * fresh id. The cursor in an answer carries that id and the index of the next name, so no read
 * position is kept here and a page can be asked for again while its listing is held. One mutex
 * guards both the queue and the id counter.
 */
#include "commands/ListingPages.h"

#include <algorithm>
#include <charconv>

namespace tessivar::commands {

// What a name costs in the answer beside its own bytes: quotes, a comma and its column.
static constexpr std::size_t name_overhead = 8;

Json ListingPages::page(const Held& held, std::size_t from, std::size_t& end) {
    const auto& listing = held.listing;
    std::size_t bytes = 0;
    end = from;
    // The byte bound is tested before a name is added, so the last name may overshoot it. Names of
    // 10 bytes cost 18 each, so 8192 of them make 147,456 bytes and the count ends the page first;
    // above 24 bytes on average the byte bound does.
    while (end < listing.names.size() && (end == from || (end - from < page_names && bytes < page_bytes))) {
        bytes += listing.names[end].size() + name_overhead;
        ++end;
    }
    Json names = Json::array();
    for (std::size_t index = from; index < end; ++index)
        names.push_back(listing.names[index]);
    Json answer{{"total", listing.names.size()}, {"names", std::move(names)}};
    if (listing.kind == Listing::Kind::Folder)
        answer["kinds"] = listing.kinds.substr(from, end - from);
    else
        answer["sizes"] =
            std::vector<std::uint64_t>(listing.sizes.begin() + static_cast<std::ptrdiff_t>(from),
                                       listing.sizes.begin() + static_cast<std::ptrdiff_t>(end));
    answer["next"] = end < listing.names.size() ? Json(std::to_string(held.id) + ":" + std::to_string(end))
                                                : Json(nullptr);
    return answer;
}

Json ListingPages::first(const std::string& source, Listing listing) {
    std::lock_guard lock(m_mutex);
    Held held{++m_last_id, source, std::move(listing)};
    std::size_t end = 0;
    auto answer = page(held, 0, end);
    if (end < held.listing.names.size()) {
        // New listings go in at the back, so the front is the oldest.
        if (m_held.size() == max_held)
            m_held.pop_front();
        m_held.push_back(std::move(held));
    }
    return answer;
}

// "<listing>:<first name>", both decimal, nothing else.
static bool parse_cursor(std::string_view cursor, std::uint64_t& id, std::size_t& from) {
    auto colon = cursor.find(':');
    if (colon == std::string_view::npos)
        return false;
    // from_chars stops at the first character that is no digit, so the end check refuses "12x"; a
    // number too large for its type comes back as an error.
    auto whole = [](std::string_view text, auto& value) {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc{} && end == text.data() + text.size();
    };
    return whole(cursor.substr(0, colon), id) && whole(cursor.substr(colon + 1), from);
}

ErrorOr<Json> ListingPages::next(Listing::Kind kind, const std::string& source, std::string_view cursor) {
    std::uint64_t id = 0;
    std::size_t from = 0;
    if (!parse_cursor(cursor, id, from))
        return Error("not a listing cursor: " + std::string(cursor));
    std::lock_guard lock(m_mutex);
    auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held& candidate) {
        return candidate.id == id && candidate.source == source && candidate.listing.kind == kind;
    });
    if (held == m_held.end())
        return Error("the listing of " + source + " is no longer held; list it again");
    // A page holds at least one name, so no cursor given out has index 0; the upper bound keeps
    // the slices in page() within the listing.
    if (from == 0 || from >= held->listing.names.size())
        return Error("not a listing cursor: " + std::string(cursor));
    std::size_t end = 0;
    auto answer = page(*held, from, end);
    if (end == held->listing.names.size())
        m_held.erase(held);
    return answer;
}

std::size_t ListingPages::held() const {
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

} // namespace tessivar::commands
