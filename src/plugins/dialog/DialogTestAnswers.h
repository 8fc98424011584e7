#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <filesystem>
#include <string_view>

namespace tessivar::plugins {

// Queued dialog answers for end-to-end tests, which cannot click a native
// dialog. Only a program started with --automation and the environment variable
// TESSIVAR_TEST_DIALOG_RESPONSES gets one (see main.cpp); nothing else reads the file.
//
// The file holds a JSON list, taken from the front, one entry per dialog shown:
//   [{"dialog": "open", "answer": "/tmp/t/world.mcworld"},
//    {"dialog": "open", "answer": ["/tmp/a.png", "/tmp/b.png"]},
//    {"dialog": "save", "answer": null},
//    {"dialog": "confirm", "answer": true}]
// "answer" is what the user would have chosen: a path, a list of paths or null
// for open, a path or null for save, a boolean for ask and confirm (anything for
// message). Each dialog rewrites the file without its entry, so a test may
// append answers while the program runs.
class DialogTestAnswers {
public:
    static constexpr const char* environment_variable = "TESSIVAR_TEST_DIALOG_RESPONSES";

    explicit DialogTestAnswers(std::filesystem::path file) : m_file(std::move(file)) {}

    // The next answer, which must be meant for `dialog`. Errors: the file cannot be
    // read or written, is not a JSON list, is empty, or its first entry is for
    // another dialog or has an answer of the wrong type for it.
    ErrorOr<Json> take(std::string_view dialog) const;

private:
    std::filesystem::path m_file;
};

} // namespace tessivar::plugins
