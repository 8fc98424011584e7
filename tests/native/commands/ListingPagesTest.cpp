/*
 * Drives the paging of long listings the way a client does: first() gives a page and, when more
 * remains, a cursor, and next() trades the cursor for the following page until the cursor is null.
 * The tests check that the pages put together give the listing back in order and within the size
 * bounds. They also check which cursors are refused and when a held listing is let go. A listing
 * is held between calls, so the order of calls within a test matters.
 */
#include "commands/ListingPages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessivar;
using commands::Listing;
using commands::ListingPages;

namespace {

// Names start with their index, which keeps them distinct, and are filled up with x; name_length
// must be at least the number of digits, or the subtraction wraps around. Three names of length 8
// are 0xxxxxxx, 1xxxxxxx and 2xxxxxxx with the kinds "dff".
Listing folder_of(std::size_t count, std::size_t name_length = 20) {
    Listing listing{Listing::Kind::Folder, {}, {}, {}};
    for (std::size_t index = 0; index < count; ++index) {
        auto name = std::to_string(index);
        listing.names.push_back(name + std::string(name_length - name.size(), 'x'));
        listing.kinds.push_back(index % 3 == 0 ? 'd' : 'f');
    }
    return listing;
}

// Takes every page the way the page does, checking each against the listing.
std::size_t take_all(ListingPages& pages, const std::string& source, const Listing& listing) {
    auto page = pages.first(source, listing);
    std::size_t taken = 0;
    std::size_t count = 0;
    std::size_t longest = 0;
    for (const auto& name : listing.names)
        longest = std::max(longest, name.size());
    for (;;) {
        ++count;
        EXPECT_EQ(page["total"], listing.names.size());
        const auto& names = page["names"];
        // A page must move the reader on, or this loop would not end. For the same reason an empty
        // listing cannot be taken through this helper.
        EXPECT_FALSE(names.empty());
        EXPECT_LE(names.size(), ListingPages::page_names);
        // A name is not split, so a page may pass page_bytes by as much as the longest name; the
        // 100 bytes leave room for the JSON around the names.
        EXPECT_LE(page.dump().size(), ListingPages::page_bytes + longest + 100);
        // Here `taken` is still the index of the page's first name, so the kinds and sizes have to
        // be compared before the loop below moves it on.
        if (listing.kind == Listing::Kind::Folder)
            EXPECT_EQ(page["kinds"], listing.kinds.substr(taken, names.size()));
        else
            EXPECT_EQ(page["sizes"][0], listing.sizes[taken]);
        for (const auto& name : names)
            EXPECT_EQ(name, listing.names[taken++]);
        if (page["next"].is_null())
            break;
        // The cursor alone is not enough: kind and source go with it each time and must match the
        // listing it was given for.
        auto next = pages.next(listing.kind, source, page["next"].get<std::string>());
        if (next.is_error()) {
            ADD_FAILURE() << next.error().message();
            break;
        }
        page = next.release_value();
    }
    EXPECT_EQ(taken, listing.names.size());
    return count;
}

TEST(ListingPages, HandsALongListingOverInBoundedPagesAndFreesItWithTheLast) {
    ListingPages pages;
    // Bounded by names, by bytes, and a name longer than a page is a page of its own.
    Listing many = folder_of(3 * ListingPages::page_names + 5, 8);
    // Three full pages and one of the remaining 5 names; at 8 bytes a name the count is the bound
    // that is met first.
    EXPECT_EQ(take_all(pages, "/a", many), 4u);
    Listing long_names = folder_of(1000, 1024);
    // The names alone make 1,024,000 bytes, so there cannot be fewer pages than that divided by
    // page_bytes.
    EXPECT_GE(take_all(pages, "/a", long_names), 1000u * 1024 / ListingPages::page_bytes);
    Listing huge = folder_of(3, ListingPages::page_bytes + 10);
    // Each name is longer than page_bytes by itself, so no two share a page.
    EXPECT_EQ(take_all(pages, "/a", huge), 3u);
    Listing archive{Listing::Kind::Archive, {}, {}, {}};
    for (std::uint64_t index = 0; index < 20000; ++index) {
        archive.names.push_back("entry/" + std::to_string(index));
        archive.sizes.push_back(index * 7);
    }
    EXPECT_EQ(take_all(pages, "/b.zip", archive),
              (20000 + ListingPages::page_names - 1) / ListingPages::page_names);
    // The four listings went through one object, two kinds and two sources among them, and each
    // was let go with its last page.
    EXPECT_EQ(pages.held(), 0u);
}

TEST(ListingPages, HoldsNothingForAListingOfOnePage) {
    ListingPages pages;
    // An empty folder still gives a page, with empty names and a null cursor, so a reader needs no
    // special case for it.
    auto page = pages.first("/a", folder_of(0));
    EXPECT_TRUE(page["names"].empty());
    EXPECT_EQ(page["kinds"], "");
    EXPECT_TRUE(page["next"].is_null());
    EXPECT_TRUE(pages.first("/a", folder_of(10))["next"].is_null());
    EXPECT_EQ(pages.held(), 0u);
}

TEST(ListingPages, RefusesCursorsItDidNotGiveOrNoLongerHolds) {
    ListingPages pages;
    // One name more than a page holds gives two pages and so exactly one cursor to work with.
    const auto listing = folder_of(ListingPages::page_names + 1);
    const auto cursor = pages.first("/a", listing)["next"].get<std::string>();
    const auto id = cursor.substr(0, cursor.find(':'));
    // A cursor is an id, a colon and the index of the next name. Index 0 is refused because the
    // first page comes from first(), the listing's size because no name is there, and the last one
    // because it does not fit in 64 bits.
    const std::vector<std::string> malformed{"",
                                             "1",
                                             ":",
                                             id + ":",
                                             ":1",
                                             id + ":0",
                                             id + ":-1",
                                             id + ":1x",
                                             "x:1",
                                             id + ":" + std::to_string(listing.names.size()),
                                             id + ":99999999999999999999"};
    for (const auto& bad : malformed) {
        auto refused = pages.next(Listing::Kind::Folder, "/a", bad);
        ASSERT_TRUE(refused.is_error()) << bad;
        EXPECT_EQ(refused.error().message(), "not a listing cursor: " + bad);
    }
    // Another path's or another command's listing is not this one.
    EXPECT_EQ(pages.next(Listing::Kind::Folder, "/b", cursor).error().message(),
              "the listing of /b is no longer held; list it again");
    EXPECT_TRUE(pages.next(Listing::Kind::Archive, "/a", cursor).is_error());
    // Well formed, but with an id this object did not hand out. The refusals up to here must not
    // let the listing go, since the same cursor is used with success below.
    EXPECT_TRUE(pages.next(Listing::Kind::Folder, "/a", "12345:1").is_error());
    // The last page frees it.
    ASSERT_FALSE(pages.next(Listing::Kind::Folder, "/a", cursor).is_error());
    EXPECT_EQ(pages.next(Listing::Kind::Folder, "/a", cursor).error().message(),
              "the listing of /a is no longer held; list it again");
}

TEST(ListingPages, ANewerListingDropsTheOldestBeyondTheBound) {
    ListingPages pages;
    const auto listing = folder_of(ListingPages::page_names + 1);
    std::vector<std::string> cursors;
    // The loop runs max_held + 1 times, one listing more than may be held, so the first one is
    // dropped.
    for (std::size_t index = 0; index <= ListingPages::max_held; ++index)
        cursors.push_back(pages.first("/a", listing)["next"].get<std::string>());
    EXPECT_EQ(pages.held(), ListingPages::max_held);
    EXPECT_TRUE(pages.next(Listing::Kind::Folder, "/a", cursors.front()).is_error());
    // The others each have one page left, and taking it frees them, which brings the count down to
    // zero.
    for (std::size_t index = 1; index < cursors.size(); ++index)
        EXPECT_FALSE(pages.next(Listing::Kind::Folder, "/a", cursors[index]).is_error());
    EXPECT_EQ(pages.held(), 0u);
}

} // namespace
