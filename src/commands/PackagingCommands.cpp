/*
 * Turns the arguments of an asynchronous command into edits of a language file. Each JSON object
 * becomes a LangLineEdit, the path goes through the context's scope check, and the checked path
 * and the edits then reach edit_lang_file. The first failure along the way ends the command as a
 * rejection carrying that step's message; otherwise the value from edit_lang_file is the reply.
 */
#include "commands/PackagingCommands.h"

#include "commands/CommandScope.h"
#include "commands/LangFile.h"

#include <array>

namespace tessivar::commands {

using ipc::ArgSpec;
using ipc::ArgType;

static constexpr std::string_view edit_lang_file_name = "edit_lang_file";
// The handler reads these by position, path as 0 and edits as 1, so both places must change
// together.
static constexpr std::array<ArgSpec, 2> edit_lang_file_args{{
    {"path", ArgType::String},
    {"edits", ArgType::ObjectList},
}};

static Error edit_error(std::string_view cause) {
    return Error(ipc::argument_error(edit_lang_file_name, "edits", cause));
}

// {"keys": [...], "keyPrefix"?: "...", "line": "...", "whenMissing": "start" | "end"}, as the page's writer
// sets them.
static ErrorOr<LangLineEdit> lang_line_edit(const Json& object) {
    LangLineEdit edit;
    auto keys = object.find("keys");
    if (keys == object.end() || !keys->is_array())
        return edit_error("an edit needs a list of `keys`");
    // An empty list passes and leaves the edit without keys; a single non-string element rejects
    // the edit.
    for (const auto& key : *keys) {
        if (!key.is_string())
            return edit_error("an edit's `keys` must be strings");
        edit.keys.push_back(key.get<std::string>());
    }
    // An explicit null counts as no prefix, just like a left-out key.
    if (auto prefix = object.find("keyPrefix"); prefix != object.end() && !prefix->is_null()) {
        if (!prefix->is_string())
            return edit_error("an edit's `keyPrefix` must be a string");
        edit.key_prefix = prefix->get<std::string>();
    }
    auto line = object.find("line");
    if (line == object.end() || !line->is_string())
        return edit_error("an edit needs a `line`");
    edit.line = line->get<std::string>();
    auto place = object.find("whenMissing");
    // There is no default: a missing key, another word or a non-string value ends in the error
    // below.
    if (place != object.end() && *place == "start")
        edit.when_missing = LangLineEdit::WhenMissing::Start;
    else if (place != object.end() && *place == "end")
        edit.when_missing = LangLineEdit::WhenMissing::End;
    else
        return edit_error("an edit's `whenMissing` must be \"start\" or \"end\"");
    return edit;
}

std::span<const CommandSpec> packaging_command_table() {
    // Static, because the returned span only points at the table and must outlive this call.
    static const std::array<CommandSpec, 1> table{{
        {edit_lang_file_name, Kind::Asynchronous, edit_lang_file_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             // All edits are parsed before the file is touched, so one malformed edit rejects the
             // whole call with nothing applied.
             std::vector<LangLineEdit> edits;
             for (const auto& object : args.objects(1)) {
                 auto edit = lang_line_edit(object);
                 if (edit.is_error())
                     return ipc::Rejection{edit.error().message()};
                 edits.push_back(edit.release_value());
             }
             auto path = context.scope.check(args.string(0));
             if (path.is_error())
                 return ipc::Rejection{path.error().message()};
             auto edited = edit_lang_file(path.value(), edits);
             if (edited.is_error())
                 return ipc::Rejection{edited.error().message()};
             return Json(edited.value());
         },
         Work::Files},
    }};
    return table;
}

} // namespace tessivar::commands
