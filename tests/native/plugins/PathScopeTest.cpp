// The fs path check: one table of requested paths against the capability's
// scopes, over a real folder tree with symbolic links.

#include "FsTestSupport.h"

#include "plugins/fs/PathScope.h"
#include "plugins/fs/PickedPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

using namespace tessivar;
using namespace tessivar::plugins;

namespace {

// Gives each test a fresh tree and a scope over its data and download folders. The scope shares
// the picked list with the fixture, so a path a test picks later counts from the next check on.
class PathScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& app = sandbox.folders.app_data;
        fs_testing::FsSandbox::write(app / "settings.json", "{}");
        fs_testing::FsSandbox::write(app / "Projects/p1/project.json", "{}");
        fs_testing::FsSandbox::write(sandbox.outside / "secret.txt", "secret");
        fs_testing::FsSandbox::write(sandbox.outside / "world.mcworld", "PK");
        fs_testing::FsSandbox::write(sandbox.outside / "packs/bp/manifest.json", "{}");
        fs_testing::FsSandbox::write(sandbox.home / "notes.txt", "notes");
        fs_testing::FsSandbox::write(sandbox.home / "Documents/doc.txt", "doc");
        // From here on come the links: first a folder and a file that lead outside, then a link
        // whose target is never created, so that only a write through it could make the file.
        std::filesystem::create_directory_symlink(sandbox.outside, app / "escape");
        std::filesystem::create_symlink(sandbox.outside / "secret.txt", app / "escape_file");
        std::filesystem::create_symlink(sandbox.outside / "planted.txt", app / "dangling");
        // A relative target is read from the folder that holds the link, so this one leads to the
        // Projects folder beside it.
        std::filesystem::create_directory_symlink("Projects", app / "inner_link");
        // Four steps up from the data folder pass share, .local and home and end at the sandbox
        // root, so the link reaches the outside folder.
        std::filesystem::create_symlink("../../../../outside", app / "relative_escape");
        // Each link names the other, so resolving either never ends at a real file. The first can
        // be made before its target exists, since creating a link does not check the target.
        std::filesystem::create_symlink("loop_b", app / "loop_a");
        std::filesystem::create_symlink("loop_a", app / "loop_b");
    }

    // "{app}", "{download}", "{home}" and "{outside}" stand for the sandbox folders.
    std::string expand(std::string text) const {
        const std::pair<const char*, std::filesystem::path> names[] = {
            {"{app}", sandbox.folders.app_data},
            {"{download}", sandbox.folders.download},
            {"{home}", sandbox.home},
            {"{outside}", sandbox.outside},
        };
        // The backslash makes the opening brace literal; bare, it would be read as a repeat count.
        for (const auto& [name, folder] : names)
            text = std::regex_replace(text, std::regex(std::string("\\") + name), folder.string());
        return text;
    }

    // Members are built in this order, and the scope needs the two before it. It is made from the
    // folder paths before SetUp fills the tree.
    fs_testing::FsSandbox sandbox;
    std::shared_ptr<PickedPaths> picked = std::make_shared<PickedPaths>();
    PathScope scope{
        ScopeRoots{sandbox.folders.app_data, sandbox.folders.app_local_data, sandbox.folders.download},
        picked};
};

// One row of the table: a command, a path with placeholders and the expected verdict. The text in
// what only labels a failure.
struct Case {
    const char* what;
    const char* command;
    const char* path;
    bool allowed;
    // With No, a link in the last position is judged as itself and not by its target, as removing
    // it needs. Rows that leave this out follow the link.
    FollowLast follow{FollowLast::Yes};
};

// Many refused paths name files that exist, so the refusal comes from the scope and not from a
// missing file. The deep escape, for example, climbs from Projects to the home folder and lands on
// notes.txt. The home folder is refused although the allowed folders lie below it, and "{app}x"
// shows that whole names are compared, not leading characters.
const Case cases[] = {
    {"the data folder itself", "exists", "{app}", true},
    {"a file in the data folder", "read_file", "{app}/settings.json", true},
    {"a deep path that does not exist yet", "write_file", "{app}/Projects/p2/out/Content/skin_pack/a.png",
     true},
    {"a trailing slash", "read_dir", "{app}/", true},
    {"doubled separators and dots", "read_file", "{app}//Projects/./p1//project.json", true},
    {"a .. that stays inside", "read_file", "{app}/Projects/p1/../../settings.json", true},
    {"a .. that leaves and comes back", "read_file", "{app}/../TessivarByOrlenmoor/settings.json", true},
    {"a .. escape to the parent", "read_file", "{app}/../secret", false},
    {"a deep .. escape", "read_file", "{app}/Projects/../../../../notes.txt", false},
    {"a .. escape past the root", "read_file", "{app}/../../../../../../../../../../etc/passwd", false},
    {"a name that only starts like the data folder", "write_file", "{app}x/file", false},
    {"a linked folder that points outside", "read_file", "{app}/escape/secret.txt", false},
    {"a linked file that points outside", "read_file", "{app}/escape_file", false},
    {"a relative link that points outside", "read_file", "{app}/relative_escape/secret.txt", false},
    {"a dangling link that would create a file outside", "write_file", "{app}/dangling", false},
    {"a link that stays inside", "read_file", "{app}/inner_link/p1/project.json", true},
    {"removing a link itself", "remove", "{app}/escape", true, FollowLast::No},
    {"removing through a link", "remove", "{app}/escape/secret.txt", false, FollowLast::No},
    {"a link loop", "read_file", "{app}/loop_a", false},
    {"the download folder", "exists", "{download}", true},
    {"a file in the download folder", "write_file", "{download}/MyCoolPack.zip", true},
    {"the home folder", "read_dir", "{home}", false},
    {"a file directly in the home folder", "read_file", "{home}/notes.txt", false},
    {"the documents folder", "read_file", "{home}/Documents/doc.txt", false},
    {"the root", "read_dir", "/", false},
    {"a relative path", "read_file", "settings.json", false},
    {"outside, never picked", "read_file", "{outside}/world.mcworld", false},
};

TEST_F(PathScopeTest, MatchesTheTable) {
    for (const auto& entry : cases) {
        std::string path = expand(entry.path);
        auto result = scope.check(entry.command, path, entry.follow);
        EXPECT_EQ(!result.is_error(), entry.allowed) << entry.what << ": " << path;
        if (result.is_error()) {
            // The message carries the path as requested, so it does not reveal where a link leads.
            EXPECT_EQ(result.error().message(), "forbidden path: " + path) << entry.what;
        }
    }
}

TEST_F(PathScopeTest, AnswersTheResolvedPathThatIsTouched) {
    auto& app = sandbox.folders.app_data;
    auto through_link = scope.check("read_file", app / "inner_link/p1/project.json");
    ASSERT_FALSE(through_link.is_error());
    // The answer has the link replaced by its target, so the caller works on the very path that
    // was checked. The plain comparison holds because the sandbox root is already free of links.
    EXPECT_EQ(through_link.value(), app / "Projects/p1/project.json");
    auto link_itself = scope.check("remove", app / "escape", FollowLast::No);
    ASSERT_FALSE(link_itself.is_error());
    // With No the last name stays unresolved, so a removal takes the link and leaves the outside
    // folder alone.
    EXPECT_EQ(link_itself.value(), app / "escape");
}

TEST_F(PathScopeTest, PickedFileIsAllowedAndItsSiblingIsNot) {
    auto world = sandbox.outside / "world.mcworld";
    // Shows that the file is refused before the pick, so the pick alone explains the change below.
    ASSERT_TRUE(scope.check("read_file", world).is_error());
    picked->add_file(world);
    EXPECT_FALSE(scope.check("read_file", world).is_error());
    EXPECT_TRUE(scope.check("read_file", sandbox.outside / "secret.txt").is_error());
    // Picking a file does not open the folder that holds it.
    EXPECT_TRUE(scope.check("read_dir", sandbox.outside).is_error());
    // Through a link the picked file is still the same file.
    EXPECT_FALSE(scope.check("read_file", sandbox.folders.app_data / "escape/world.mcworld").is_error());
}

TEST_F(PathScopeTest, PickedFolderIsAllowedWithItsContent) {
    picked->add_folder(sandbox.outside / "packs");
    EXPECT_FALSE(scope.check("read_dir", sandbox.outside / "packs").is_error());
    EXPECT_FALSE(scope.check("read_text_file", sandbox.outside / "packs/bp/manifest.json").is_error());
    // The grant covers whole path components: "packsx" shares the first letters but is another
    // folder. In the next line the ".." is resolved before comparing, which leaves the picked
    // folder.
    EXPECT_TRUE(scope.check("read_file", sandbox.outside / "packsx/file").is_error());
    EXPECT_TRUE(scope.check("read_file", sandbox.outside / "packs/../secret.txt").is_error());
}

TEST_F(PathScopeTest, PickedSaveTargetThatDoesNotExistYet) {
    // Neither Desktop nor the folder below it exists, so the pick and the check must both cope
    // with missing parents and still arrive at the same path.
    auto target = sandbox.home / "Desktop/new folder/MyPack.zip";
    picked->add_file(target);
    EXPECT_FALSE(scope.check("write_file", target).is_error());
    // Only the chosen name is granted, not other new files next to it.
    EXPECT_TRUE(scope.check("write_file", target.parent_path() / "Other.zip").is_error());
}

TEST_F(PathScopeTest, DataFolderBehindALinkStillMatches) {
    // XDG_DATA_HOME may itself be a link; the roots are resolved like the paths.
    auto real = sandbox.root / "real-data";
    std::filesystem::create_directories(real);
    auto linked = sandbox.root / "linked-data";
    std::filesystem::create_directory_symlink(real, linked);
    // Without a picked list the roots alone decide. Both spellings below must pass, since the
    // linked root and the requested path each resolve to real-data.
    PathScope linked_scope(ScopeRoots{linked, linked, sandbox.folders.download}, nullptr);
    EXPECT_FALSE(linked_scope.check("write_file", linked / "settings.json").is_error());
    EXPECT_FALSE(linked_scope.check("write_file", real / "settings.json").is_error());
}

TEST_F(PathScopeTest, UnresolvedRootsMatchNothing) {
    // An empty root must not count as a prefix of every path, or a folder that could not be found
    // would open the whole disk.
    PathScope empty_scope(ScopeRoots{}, nullptr);
    EXPECT_TRUE(empty_scope.check("exists", "/").is_error());
    EXPECT_TRUE(empty_scope.check("exists", sandbox.folders.app_data).is_error());
}

} // namespace
