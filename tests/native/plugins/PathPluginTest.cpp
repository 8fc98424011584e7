// Path arithmetic and the named folders.

#include "FsTestSupport.h"

#include "plugins/path/PathPlugin.h"
#include "plugins/path/PosixPath.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessivar;
using namespace tessivar::plugins;

namespace {

TEST(PosixPath, Normalize) {
    // A trailing slash survives, but a leading "./" goes when a name follows it. A ".." at the
    // root is dropped, while in a relative path it stays once nothing is left to cancel: in
    // "a/../../b" the first ".." removes "a" and the second remains, giving "../b".
    const std::pair<const char*, const char*> cases[] = {
        {"", "."},
        {".", "."},
        {"./", "./"},
        {"/", "/"},
        {"//a//b/", "/a/b/"},
        {"/a/./b/../c", "/a/c"},
        {"/../../a", "/a"},
        {"a/../../b", "../b"},
        {"a/..", "."},
        {"./a/", "a/"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(posix_path::normalize(path), expected) << path;
}

TEST(PosixPath, JoinAndResolve) {
    using List = std::vector<std::string>;
    // Join glues the parts with slashes and normalizes the result, so no parts give "." and an
    // empty part adds nothing.
    EXPECT_EQ(posix_path::join(List{}), ".");
    EXPECT_EQ(posix_path::join(List{"/data/App", "Projects", "uuid", "project.json"}),
              "/data/App/Projects/uuid/project.json");
    EXPECT_EQ(posix_path::join(List{"/data/App/", "", "/out/"}), "/data/App/out/");
    // A later absolute part does not replace the base.
    EXPECT_EQ(posix_path::join(List{"/data/App", "/etc/passwd"}), "/data/App/etc/passwd");
    // The ".." cancels the last name of the base, so join alone does not keep a path below its
    // first part.
    EXPECT_EQ(posix_path::join(List{"/data/App", "../x"}), "/data/x");

    // The second argument stands in for the working folder and counts only while no part is
    // absolute.
    EXPECT_EQ(posix_path::resolve(List{"a", "b"}, "/work"), "/work/a/b");
    // The last absolute part wins: "/z" discards "/x" and "y", then "w/" is appended. Unlike
    // normalize, resolve drops the trailing slash, which gives "/z/w".
    EXPECT_EQ(posix_path::resolve(List{"/x", "y", "/z", "w/"}, "/work"), "/z/w");
    EXPECT_EQ(posix_path::resolve(List{}, "/work"), "/work");
    EXPECT_EQ(posix_path::resolve(List{"/a/../.."}, "/work"), "/");
}

TEST(PosixPath, NamesAndExtensions) {
    // Trailing slashes are ignored when names are split off, but the rest is not normalized:
    // "//a//b//" keeps its doubled slash in "//a". A leading dot does not start an extension, a
    // final dot is an extension by itself, and ".." has none.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        // path, dirname, basename, extname
        {"/a/b/world.mcworld", "/a/b", "world.mcworld", ".mcworld"},
        {"/a/b/", "/a", "b", ""},
        {"a", ".", "a", ""},
        {"/a", "/", "a", ""},
        {"/", "/", "", ""},
        {"", ".", "", ""},
        {"//a//b//", "//a", "b", ""},
        {"pack.tar.gz", ".", "pack.tar.gz", ".gz"},
        {"/x/.bashrc", "/x", ".bashrc", ""},
        {"/x/name.", "/x", "name.", "."},
        {"/x/..", "/x", "..", ""},
    };
    for (const auto& [path, dir, base, ext] : cases) {
        EXPECT_EQ(posix_path::dirname(path), dir) << path;
        EXPECT_EQ(posix_path::basename(path), base) << path;
        EXPECT_EQ(posix_path::extname(path), ext) << path;
    }
    // The suffix is cut only when it matches and something is left over, so ".png" without ".png"
    // stays whole.
    EXPECT_EQ(posix_path::basename("/a/skin.png", ".png"), "skin");
    EXPECT_EQ(posix_path::basename("/a/.png", ".png"), ".png");
    EXPECT_EQ(posix_path::basename("/a/skin.png", ".jpg"), "skin.png");
    EXPECT_TRUE(posix_path::is_absolute("/a"));
    EXPECT_FALSE(posix_path::is_absolute("a/b"));
    EXPECT_FALSE(posix_path::is_absolute(""));
}

TEST(PathPlugin, Commands) {
    fs_testing::FsSandbox sandbox;
    const auto& folders = sandbox.folders;
    // Commands get their folders passed in, so the expected values below come from the sandbox and
    // not from the real home.
    auto run = [&](std::string_view command, Json args) {
        return PathPlugin::execute(folders, command, args);
    };

    EXPECT_EQ(fs_testing::json(run("resolve_directory", {{"directory", "AppData"}})),
              folders.app_data.string());
    EXPECT_EQ(fs_testing::json(run("resolve_directory", {{"directory", "AppLocalData"}})),
              folders.app_local_data.string());
    EXPECT_EQ(fs_testing::json(run("resolve_directory", {{"directory", "Download"}})),
              folders.download.string());
    EXPECT_EQ(fs_testing::json(run("resolve_directory", {{"directory", "AppLog"}})), folders.log.string());
    EXPECT_EQ(fs_testing::json(run("resolve_directory", {{"directory", "Home"}})), folders.home.string());
    // The optional path is appended to the named folder.
    EXPECT_EQ(fs_testing::json(run("resolve_directory", {{"directory", "AppData"}, {"path", "Projects/p1"}})),
              (folders.app_data / "Projects/p1").string());
    EXPECT_TRUE(fs_testing::json(run("resolve_directory", {{"directory", "Temp"}})).is_string());

    EXPECT_EQ(fs_testing::json(run("join", {{"paths", {"/a", "b", "c.json"}}})), "/a/b/c.json");
    // The first part is absolute, so the answer does not depend on the directory the test runs in.
    EXPECT_EQ(fs_testing::json(run("resolve", {{"paths", {"/a", "../b"}}})), "/b");
    EXPECT_EQ(fs_testing::json(run("normalize", {{"path", "/a//b/../c"}})), "/a/c");
    EXPECT_EQ(fs_testing::json(run("dirname", {{"path", "/a/b.zip"}})), "/a");
    EXPECT_EQ(fs_testing::json(run("basename", {{"path", "/a/b.zip"}, {"ext", ".zip"}})), "b");
    EXPECT_EQ(fs_testing::json(run("basename", {{"path", "/a/b.zip"}})), "b.zip");
    EXPECT_EQ(fs_testing::json(run("extname", {{"path", "/a/b.zip"}})), ".zip");
    EXPECT_EQ(fs_testing::json(run("is_absolute", {{"path", "a"}})), false);

    // Covers a missing key, an unknown folder name, values of the wrong type, arguments that are
    // not an object, and a command the plugin does not answer. In these braces a list of key and
    // value pairs becomes an object, while {"a", 1} stays an array, here with one element that is
    // not a string.
    const std::pair<const char*, Json> bad[] = {
        {"resolve_directory", Json::object()},
        {"resolve_directory", {{"directory", "Nowhere"}}},
        {"resolve_directory", {{"directory", 3}}},
        {"join", {{"paths", "a"}}},
        {"join", {{"paths", {"a", 1}}}},
        {"resolve", Json::array()},
        {"normalize", Json("a")},
        {"dirname", {{"path", nullptr}}},
        {"basename", {{"path", "a"}, {"ext", 1}}},
        {"sep", Json::object()},
    };
    // The helper gives "" for a successful reply, so this fails both when bad arguments are
    // accepted and when a rejection has no message.
    for (const auto& [command, args] : bad)
        EXPECT_NE(fs_testing::rejection(run(command, args)), "") << command << " " << args.dump();
    // The message repeats the name as it was given.
    EXPECT_EQ(fs_testing::rejection(run("resolve_directory", {{"directory", "Nowhere"}})),
              "unknown base directory: Nowhere");
}

} // namespace
