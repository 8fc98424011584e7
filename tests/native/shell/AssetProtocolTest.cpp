/*
 * Builds a small folder tree under the temp directory and checks the status answer_asset_path
 * gives for each path against it. A regular file inside the data folder gets 200, something inside
 * that is absent or no regular file gets 404, and whatever leads outside gets 403. The one served
 * file is then read through its descriptor, so the tree is removed only at the end.
 */
#include "schemes/AssetProtocol.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using tessivar::schemes::answer_asset_path;

TEST(AssetProtocol, ServesRegularFilesInsideTheDataFolderOnly) {
    auto root = fs::temp_directory_path() / ("tessivar-asset-" + std::to_string(::getpid()));
    auto data = root / "data";
    fs::create_directories(data / "Projects" / "p");
    fs::create_directories(root / "outside");
    std::ofstream(data / "Projects" / "p" / "icon.png") << "png";
    std::ofstream(root / "outside" / "secret.txt") << "secret";
    fs::create_symlink(root / "outside" / "secret.txt", data / "link.txt");
    // Asserted because without the pipe its case would still get 404, as a missing file.
    ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0600), 0);

    struct Case {
        fs::path path;
        int status;
    };
    // In the last case the explicit length 5 keeps the leading NUL, which would otherwise end the
    // string and leave the plain icon path.
    const Case cases[] = {
        {data / "Projects" / "p" / "icon.png", 200},
        {data / "Projects", 404}, // a folder is not a file
        {data, 404},              // nor is the data folder itself
        {data / "missing.png", 404},
        {data / "pipe", 404}, // and a named pipe must not block the read
        {root / "outside" / "secret.txt", 403},
        {data / "Projects" / ".." / ".." / "outside" / "secret.txt", 403},
        {data / "link.txt", 403}, // a link that leads outside
        {"relative/icon.png", 403},
        {"/dev/zero", 403},
        {(data / "Projects" / "p" / "icon.png").string() + "/.", 404}, // a file has nothing below it
        {(data / "Projects" / "p" / "icon.png").string() + "/", 404},
        {(data / "Projects" / "p" / "icon.png").string() + "/..", 404},
        {(data / "Projects" / "p" / "icon.png").string() + std::string("\0.png", 5), 403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answer_asset_path(data, c.path).status, c.status) << c.path;

    auto served = answer_asset_path(data, data / "Projects" / "p" / "icon.png");
    ASSERT_GE(served.file.fd(), 0);
    // Zeroed and longer than the three bytes read, so the text stays terminated.
    char content[8] = {};
    EXPECT_EQ(::read(served.file.fd(), content, sizeof content), 3);
    EXPECT_EQ(std::string(content), "png");
    EXPECT_EQ(served.size, 3u);
    EXPECT_EQ(served.mime, "image/png");
    fs::remove_all(root);
}
