/*
 * Decodes the arguments of each path command, hands the work to posix_path or
 * resolve_base_directory, and turns the outcome into a reply. Every registered handler calls
 * execute, which calls run and converts its error into a rejection. TRY leaves run early with the
 * error, so a failed decode never reaches the path functions.
 */
#include "plugins/path/PathPlugin.h"

#include "ipc/Arguments.h"
#include "plugins/path/BaseDirectory.h"
#include "plugins/path/PosixPath.h"

#include <array>
#include <filesystem>
#include <memory>

namespace tessivar::plugins {

using ipc::ArgSpec;
using ipc::ArgType;
using ipc::Presence;

// Each name here gets a handler, but run picks the work by comparing the text again, so a new
// command needs a branch there too. The views point at string literals, which lets handlers keep
// them for the whole run.
static constexpr std::array<std::string_view, 8> commands{
    "resolve_directory", "join", "dirname", "basename", "extname", "normalize", "resolve", "is_absolute",
};

// The decoder is asked for values by position in these tables, so reordering entries means
// changing the indexes in run.
static constexpr std::array<ArgSpec, 2> directory_args{{
    {"directory", ArgType::String},
    {"path", ArgType::String, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 1> paths_args{{{"paths", ArgType::StringList}}};
static constexpr std::array<ArgSpec, 1> path_args{{{"path", ArgType::String}}};
static constexpr std::array<ArgSpec, 2> basename_args{{
    {"path", ArgType::String},
    {"ext", ArgType::String, Presence::Optional},
}};

static ErrorOr<Json> run(const platform::Folders& folders, std::string_view command, const Json& args) {
    const std::string key = "plugin:path|" + std::string(command);
    if (command == "resolve_directory") {
        auto decoded = TRY(ipc::Arguments::decode(key, directory_args, args));
        auto directory = parse_base_directory(decoded.string(0));
        if (!directory)
            return Error("unknown base directory: " + decoded.string(0));
        auto folder = TRY(resolve_base_directory(*directory, folders));
        // join skips empty parts, so without this test an empty folder with path "a" would come
        // back as the relative path "a".
        if (folder.empty())
            return Error("unknown path");
        auto relative = decoded.optional_string(1);
        if (!relative || relative->empty())
            return Json(folder.string());
        // Joined as text, so an absolute argument cannot replace the folder: /home/u with "/x"
        // gives /home/u/x.
        std::array<std::string, 2> parts{folder.string(), *relative};
        return Json(posix_path::join(parts));
    }
    if (command == "join" || command == "resolve") {
        auto decoded = TRY(ipc::Arguments::decode(key, paths_args, args));
        auto parts = *decoded.optional_string_list(0);
        if (command == "join")
            return Json(posix_path::join(parts));
        // The error_code form does not throw when the working directory cannot be read, for
        // instance because it was deleted; "/" then stands in, and ["a"] resolves to "/a".
        std::error_code error;
        auto working_directory = std::filesystem::current_path(error);
        return Json(posix_path::resolve(parts, error ? "/" : working_directory.string()));
    }
    if (command == "basename") {
        auto decoded = TRY(ipc::Arguments::decode(key, basename_args, args));
        return Json(posix_path::basename(decoded.string(0), decoded.optional_string(1).value_or("")));
    }
    // The commands left all take a single path, so they share one decode.
    auto decoded = TRY(ipc::Arguments::decode(key, path_args, args));
    const std::string& path = decoded.string(0);
    if (command == "dirname")
        return Json(posix_path::dirname(path));
    if (command == "extname")
        return Json(posix_path::extname(path));
    if (command == "normalize")
        return Json(posix_path::normalize(path));
    if (command == "is_absolute")
        return Json(posix_path::is_absolute(path));
    return Error("Command " + key + " is not implemented");
}

ipc::Reply PathPlugin::execute(const platform::Folders& folders, std::string_view command, const Json& args) {
    auto result = run(folders, command, args);
    if (result.is_error())
        return ipc::Rejection{result.error().message()};
    return result.release_value();
}

PathPlugin::PathPlugin(platform::Folders folders) : Plugin("path") {
    // One read-only copy is shared by all handlers and lives as long as any of them, since they
    // outlast this constructor's argument.
    auto shared = std::make_shared<const platform::Folders>(std::move(folders));
    for (auto command : commands) {
        add_command(std::string(command), ipc::RunOn::MainThread, [shared, command](ipc::Call& call) {
            call.responder.answer(execute(*shared, command, call.args));
        });
    }
}

} // namespace tessivar::plugins
