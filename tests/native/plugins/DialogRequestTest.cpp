// What the page may ask of a dialog, and the queued answers of the test seam.

#include "FsTestSupport.h"

#include "plugins/dialog/DialogRequest.h"
#include "plugins/dialog/DialogTestAnswers.h"

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::plugins;
using fs_testing::FsSandbox;

namespace {

TEST(DialogRequest, OpenWithTheImportFilter) {
    // Nested braces become JSON objects when each element is a pair that starts with a string, and
    // arrays otherwise; the seven extensions therefore form an array.
    Json args{{"options",
               {{"title", "Import"},
                {"filters",
                 {{{"name", "Minecraft Pack"},
                   {"extensions",
                    {"application", "x-zip-compressed", "mctemplate", "mcworld", "zip", "rar", "mcaddon"}}}}},
                {"multiple", false},
                {"directory", true},
                {"recursive", true}}}};
    auto request = parse_file_dialog_request("open", args);
    ASSERT_FALSE(request.is_error()) << request.error().message();
    // The "directory" flag turns an "open" call into a folder dialog.
    EXPECT_EQ(request.value().mode, FileDialogMode::OpenFolder);
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(request.value().filters.size(), 1u);
    EXPECT_EQ(request.value().filters[0].name, "Minecraft Pack");
    EXPECT_EQ(request.value().filters[0].extensions.size(), 7u);
    EXPECT_EQ(request.value().filters[0].extensions[3], "mcworld");

    auto save = parse_file_dialog_request(
        "save", {{"options",
                  {{"defaultPath", "/home/u/Downloads/MyCoolPack.zip"},
                   {"filters", {{{"name", "Zip File"}, {"extensions", {"*.zip"}}}}}}}});
    ASSERT_FALSE(save.is_error());
    EXPECT_EQ(save.value().mode, FileDialogMode::Save);
    EXPECT_EQ(save.value().default_path, "/home/u/Downloads/MyCoolPack.zip");
    // The leading "*." is stripped, so "*.zip" and "zip" mean the same filter.
    EXPECT_EQ(save.value().filters[0].extensions[0], "zip");

    // The options may be missing altogether, which gives a plain dialog for opening files.
    auto bare = parse_file_dialog_request("open", Json::object());
    ASSERT_FALSE(bare.is_error());
    EXPECT_EQ(bare.value().mode, FileDialogMode::Open);
}

TEST(DialogRequest, MessageDefaultsAndLabels) {
    auto confirm = parse_message_request("confirm", {{"message", "Are you sure?"},
                                                     {"title", "Tessivar By Orlenmoor"},
                                                     {"okLabel", "Close"},
                                                     {"cancelLabel", "Cancel"},
                                                     {"kind", "warning"}});
    ASSERT_FALSE(confirm.is_error());
    EXPECT_EQ(confirm.value().ok_label, "Close");
    EXPECT_EQ(confirm.value().kind, MessageKind::Warning);
    // Without labels of its own, a question gets Yes and No.
    auto ask = parse_message_request("ask", {{"message", "Go on?"}});
    ASSERT_FALSE(ask.is_error());
    EXPECT_EQ(ask.value().ok_label, "Yes");
    EXPECT_EQ(ask.value().cancel_label, "No");
    auto message = parse_message_request("message", {{"message", "Done"}});
    ASSERT_FALSE(message.is_error());
    EXPECT_EQ(message.value().cancel_label, "") << "a message has one button";
}

TEST(DialogRequest, BadInputIsAnError) {
    // Each row has a single fault: arguments or options that are not an object, flags that are not
    // booleans, filters that are not a list or lack extensions, an extension that is a number or
    // holds a slash, a default path that is not a string, and an overlong title.
    const std::pair<const char*, Json> open_calls[] = {
        {"open", Json::array()},
        {"open", {{"options", "x"}}},
        {"open", {{"options", {{"multiple", "yes"}}}}},
        {"open", {{"options", {{"directory", 1}}}}},
        {"open", {{"options", {{"filters", "zip"}}}}},
        {"open", {{"options", {{"filters", {{{"name", "x"}}}}}}}},
        {"open", {{"options", {{"filters", {{{"name", "x"}, {"extensions", {1}}}}}}}}},
        {"open", {{"options", {{"filters", {{{"name", "x"}, {"extensions", {"a/b"}}}}}}}}},
        {"save", {{"options", {{"defaultPath", 5}}}}},
        {"save", {{"options", {{"title", std::string(100'000, 't')}}}}},
    };
    // The arguments are cut to 80 characters in the failure text, since one row carries a title of
    // 100,000.
    for (const auto& [dialog, args] : open_calls)
        EXPECT_TRUE(parse_file_dialog_request(dialog, args).is_error())
            << dialog << " " << args.dump().substr(0, 80);
    // The same for messages: the text is missing or not a string, the kind is unknown, the
    // arguments are a bare string, or a label is too long.
    const std::pair<const char*, Json> message_calls[] = {
        {"confirm", Json::object()},
        {"confirm", {{"message", 1}}},
        {"ask", {{"message", "x"}, {"kind", "fatal"}}},
        {"message", Json("text")},
        {"confirm", {{"message", "x"}, {"okLabel", std::string(1000, 'o')}}},
    };
    for (const auto& [dialog, args] : message_calls)
        EXPECT_TRUE(parse_message_request(dialog, args).is_error())
            << dialog << " " << args.dump().substr(0, 80);
}

TEST(DialogTestAnswers, TakesAnswersInOrderAndRewritesTheQueue) {
    FsSandbox sandbox;
    auto file = sandbox.root / "answers.json";
    FsSandbox::write(file, R"([{"dialog": "open", "answer": "/tmp/world.mcworld"},
                               {"dialog": "save", "answer": null},
                               {"dialog": "confirm", "answer": true}])");
    DialogTestAnswers answers(file);
    EXPECT_EQ(answers.take("open").value(), Json("/tmp/world.mcworld"));
    // A call for the wrong dialog fails without using up the answer, which is why the save on the
    // next line still gets it.
    EXPECT_TRUE(answers.take("confirm").is_error()) << "the next answer is for save";
    // A null answer is a valid value and not an error, so the two must be told apart.
    EXPECT_EQ(answers.take("save").value(), Json(nullptr));
    // A test may add answers while the program runs.
    auto rest = Json::parse(FsSandbox::read(file));
    // Two answers have been taken and removed from the file, so only the confirm is left and this
    // one goes in behind it.
    rest.push_back({{"dialog", "open"}, {"answer", {"/a.png", "/b.png"}}});
    FsSandbox::write(file, rest.dump());
    // The same object sees the rewritten file, so the queue must be read again on each take and
    // not kept from construction.
    EXPECT_EQ(answers.take("confirm").value(), Json(true));
    EXPECT_EQ(answers.take("open").value(), Json({"/a.png", "/b.png"}));
    EXPECT_TRUE(answers.take("open").is_error()) << "the queue is empty";
}

TEST(DialogTestAnswers, RefusesAnswersThatDoNotFit) {
    FsSandbox sandbox;
    auto file = sandbox.root / "answers.json";
    // In order: a relative path, a list with a number in it, a list for a save dialog, a string
    // for a yes-or-no question, an object where the queue should be an array, and text that is not
    // JSON.
    const char* queues[] = {
        R"([{"dialog": "open", "answer": "relative/path"}])",
        R"([{"dialog": "open", "answer": ["/a", 3]}])",
        R"([{"dialog": "save", "answer": ["/a"]}])",
        R"([{"dialog": "confirm", "answer": "yes"}])",
        R"({"dialog": "open"})",
        R"(not json)",
    };
    for (const char* queue : queues) {
        FsSandbox::write(file, queue);
        // The dialog is picked from the queue's own text, so that a refusal comes from the bad
        // answer and not from asking for a different dialog. The last two rows name neither word
        // and fall back to "open".
        std::string dialog = std::string(queue).find("confirm") != std::string::npos ? "confirm"
                             : std::string(queue).find("save") != std::string::npos  ? "save"
                                                                                     : "open";
        EXPECT_TRUE(DialogTestAnswers(file).take(dialog).is_error()) << queue;
    }
    // A queue file that does not exist gives an error from take(), just like an empty queue.
    EXPECT_TRUE(DialogTestAnswers(sandbox.root / "missing.json").take("open").is_error());
}

} // namespace
