/*
 * Checks how pages and assets are found in a compressed, perfectly hashed table. Most tests build
 * a small table in memory from a map of paths and texts, then ask either the table for an exact
 * key or resolve_page for a request path with its fallbacks. One test instead compares the table
 * embedded in the program with the folder it was made from, byte by byte. The MIME test needs no
 * table at all.
 */
#include "config/AssetTable.h"
#include "config/AssetTableBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace tessivar;
using namespace tessivar::config;

namespace {

// A small table built the way the generator builds the real one.
class FixtureTable {
public:
    // Compresses each text, hashes the keys, then lays the stored bytes end to end in one blob
    // that the entries point into by offset and size.
    explicit FixtureTable(const std::map<std::string, std::string>& files, bool corrupt_art = false) {
        for (const auto& [key, text] : files) {
            std::vector<std::uint8_t> bytes(text.begin(), text.end());
            auto stored = brotli_compress(bytes);
            // The junk keeps the stored length, so offsets and sizes still fit the blob and only
            // decompression can fail.
            if (corrupt_art && key == "/project/art/index.html")
                stored.assign(stored.size(), 0xFF);
            m_built.push_back({key, std::move(stored), bytes.size()});
        }
        // Runs before the entries are made. Both loops below then walk m_built in the same order,
        // so entry i describes asset i.
        m_hash = build_perfect_hash(m_built);
        for (const auto& asset : m_built) {
            // The blob's size before the append is the asset's offset: if the first asset stores
            // 10 bytes, it gets offset 0 and the second gets 10.
            m_entries.push_back({"", static_cast<std::uint32_t>(m_blob.size()),
                                 static_cast<std::uint32_t>(asset.stored.size()),
                                 static_cast<std::uint32_t>(asset.original_size)});
            m_blob.insert(m_blob.end(), asset.stored.begin(), asset.stored.end());
        }
        for (std::size_t i = 0; i < m_built.size(); ++i)
            m_entries[i].key = m_built[i].key;
        // Must come last, because a later insert could move the blob's buffer and leave this
        // pointer dangling.
        m_table.emplace(m_entries, m_hash.displacements, m_hash.slots, m_blob.data());
    }
    const AssetTable& table() const { return *m_table; }

private:
    std::vector<BuiltAsset> m_built;
    BuiltHash m_hash;
    std::vector<AssetEntry> m_entries;
    std::vector<std::uint8_t> m_blob;
    // Optional because it can only be built once the other members are filled. Declared last, it
    // is also destroyed before them.
    std::optional<AssetTable> m_table;
};

const std::map<std::string, std::string> site{
    {"/index.html", "home"},
    {"/404.html", "not found"},
    {"/project/art/index.html", "art"},
    {"/project/skin-pack/index.html", "skins"},
    {"/project/package.html", "package page"},
    {"/assets/app.js", "code"},
    {"/gif/add_on/add_on_10.png", "frame"},
    {"/fonts/é.woff2", "font"},
};

// The marker tells a missing page from one that is present but empty.
std::string text_of(const std::optional<ServedPage>& page) {
    return page ? std::string(page->bytes.begin(), page->bytes.end()) : "<none>";
}

} // namespace

TEST(PageServer, ResolvesRequestPathsInOrder) {
    FixtureTable fixture(site);
    struct Case {
        const char* path;
        const char* key;
    };
    // "/project/package" has no entry of its own and ends at "/project/package.html", while a path
    // that matches nothing ends at the home page. "%ff" decodes to a replacement character, so
    // that font path matches no key either.
    const Case cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/project/skin-pack", "/project/skin-pack/index.html"},
        {"/project/skin-pack/", "/project/skin-pack/index.html"},
        {"/project/art/", "/project/art/index.html"},
        {"/project/package", "/project/package.html"},
        {"/404", "/404.html"},
        {"/assets/app.js", "/assets/app.js"},
        {"/no/such/page", "/index.html"},
        {"/PROJECT/ART/", "/index.html"},
        {"/fonts/%C3%A9.woff2", "/fonts/é.woff2"},
        {"/fonts/%ff.woff2", "/index.html"},
        {"/gif/add_on/add_on_10.png", "/gif/add_on/add_on_10.png"},
    };
    for (const auto& c : cases) {
        auto page = resolve_page(fixture.table(), c.path);
        ASSERT_TRUE(page) << c.path;
        EXPECT_EQ(page->key, c.key) << c.path;
    }
}

TEST(PageServer, PercentDecodingReplacesInvalidUtf8) {
    EXPECT_EQ(percent_decode_path("/a%20b"), "/a b");
    // The byte 0xFF never occurs in UTF-8, so it becomes U+FFFD, which is EF BF BD in UTF-8. An
    // incomplete or non-hex escape stays as written.
    EXPECT_EQ(percent_decode_path("/%ff"), "/\xEF\xBF\xBD");
    EXPECT_EQ(percent_decode_path("/100%"), "/100%");
    EXPECT_EQ(percent_decode_path("/%zz"), "/%zz");
}

TEST(PageServer, CorruptEntryCountsAsMissingAndFallsBack) {
    FixtureTable fixture(site, /*corrupt_art=*/true);
    EXPECT_FALSE(fixture.table().lookup("/project/art/index.html"));
    EXPECT_EQ(text_of(resolve_page(fixture.table(), "/project/art/")), "home");
    EXPECT_EQ(text_of(resolve_page(fixture.table(), "/project/skin-pack/")), "skins");
}

TEST(AssetTable, LookupsGiveEqualSeparateBuffersAndAddTheLeadingSlash) {
    FixtureTable fixture(site);
    auto first = fixture.table().lookup("/assets/app.js");
    auto second = fixture.table().lookup("assets/app.js");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    // Both results are still alive here, so different addresses prove separate storage.
    EXPECT_NE(first->data(), second->data());
    // A perfect hash sends unknown strings to some slot too, so keys one character short or long
    // show that the stored key is compared.
    EXPECT_FALSE(fixture.table().lookup("/assets/app.j"));
    EXPECT_FALSE(fixture.table().lookup("/assets/app.jsx"));
}

TEST(AssetTable, EveryFileOfTheEmbeddedBuildRoundTrips) {
    namespace fs = std::filesystem;
    const fs::path root = TESSIVAR_EMBEDDED_UI_DIR;
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file())
            continue;
        ++files;
        std::ifstream in(item.path(), std::ios::binary);
        Bytes expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto key = "/" + fs::relative(item.path(), root).generic_string();
        auto stored = AssetTable::embedded().lookup(key);
        ASSERT_TRUE(stored) << key;
        EXPECT_EQ(*stored, expected) << key;
    }
    // The loop finds only files the table lacks; equal counts also rule out entries with no file
    // behind them.
    EXPECT_EQ(files, AssetTable::embedded().size());
    EXPECT_TRUE(AssetTable::embedded().lookup("/index.html"));
}

TEST(MimeTypes, FollowTheFileName) {
    EXPECT_EQ(mime_type_for("/assets/index-abc.js"), "text/javascript");
    EXPECT_EQ(mime_type_for("/index.html"), "text/html");
    EXPECT_EQ(mime_type_for("/a.css"), "text/css");
    EXPECT_EQ(mime_type_for("/f.woff2"), "font/woff2");
    EXPECT_EQ(mime_type_for("/gif/x_00.png"), "image/png");
    EXPECT_EQ(mime_type_for("/index.txt"), "text/plain");
    EXPECT_EQ(mime_type_for("/blob"), "application/octet-stream");
}
