#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::commands {

// A listing of list_folder or list_archive: names in order, and beside each
// name the one fact the page needs of it.
struct Listing {
    enum class Kind {
        Folder,  // `kinds`: one letter per name, 'd' folder, 'f' file, 'l' link, 'o' anything else
        Archive, // `sizes`: each entry's uncompressed size
    };
    Kind kind;
    std::vector<std::string> names;
    std::string kinds;
    std::vector<std::uint64_t> sizes;
};

// Hands listings to the page in answers of bounded size. WebKit takes in one
// custom-scheme answer on the page's own thread: 60,000 names in one answer held
// it for half a second, while pages of a hundred KiB or so leave room for a
// frame between them.
//
// A page is {"total": <names in the listing>, "names": [...], "kinds": "..."}
// (or "sizes": [...]), and "next": the cursor of the page after it, or null
// after the last. A listing that does not fit in one page is held until its
// last page is taken; at most max_held are held, a newer one drops the oldest,
// so a page that gives up halfway holds nothing for long.
class ListingPages {
public:
    static constexpr std::size_t max_held = 4;
    // A page ends at whichever bound it reaches first, and holds one name at least.
    // Measured in the window: a page of 1 MiB held it for about 100 ms, pages of
    // 256 KiB leave gaps of 40 to 75 ms between frames, and smaller ones mostly
    // add round trips (at 128 KiB the analysis of 18,000 names took 50 % longer).
    static constexpr std::size_t page_bytes = 256 * 1024;
    static constexpr std::size_t page_names = 8192;

    // The first page of `listing`, made of `source` (the checked path); the
    // rest of it is held for the pages after.
    Json first(const std::string& source, Listing listing);

    // The page `cursor` names, of the listing of the same kind and source.
    // Errors: a cursor this object did not give, or a listing no longer held
    // (taken to its end, or dropped for newer ones).
    ErrorOr<Json> next(Listing::Kind kind, const std::string& source, std::string_view cursor);

    std::size_t held() const;

private:
    struct Held {
        std::uint64_t id;
        std::string source;
        Listing listing;
    };

    static Json page(const Held& held, std::size_t from, std::size_t& end);

    mutable std::mutex m_mutex;
    std::deque<Held> m_held;
    std::uint64_t m_last_id = 0;
};

} // namespace tessivar::commands
