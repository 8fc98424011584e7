#include "commands/CommandTable.h"

#include "commands/ArchiveCommands.h"
#include "commands/CopyUtils.h"
#include "commands/DeviceId.h"
#include "commands/Extract.h"
#include "commands/GameVersions.h"
#include "commands/SessionRecord.h"
#include "commands/WindowCommands.h"
#include "commands/ZipUtils.h"
#include "core/WorkerPool.h"
#include "ipc/Plugin.h"
#include "shell/Application.h"

#include <array>
#include <memory>

namespace tessivar::commands {

using ipc::ArgSpec;
using ipc::ArgType;
using ipc::Presence;

static constexpr std::array<ArgSpec, 4> package_pack_args{{
    {"path", ArgType::String},
    {"finalFilePath", ArgType::String},
    {"excludedFolders", ArgType::StringList, Presence::Optional},
    {"excludedFiles", ArgType::StringList, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 4> decompress_zip_args{{
    {"filePath", ArgType::String},
    {"fileTargetPath", ArgType::String},
    {"deleteFile", ArgType::Boolean},
    {"pathToReplace", ArgType::String, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 6> decompress_addon_args{{
    {"filePath", ArgType::String},
    {"fileTargetPath", ArgType::String},
    {"deleteFile", ArgType::Boolean},
    {"pathToReplace", ArgType::String, Presence::Optional},
    {"bpFolderName", ArgType::String, Presence::Optional},
    {"rpFolderName", ArgType::String, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 5> copy_folder_args{{
    {"sourcePath", ArgType::String},
    {"targetPath", ArgType::String},
    {"pathToReplace", ArgType::String, Presence::Optional},
    {"bpFolderName", ArgType::String, Presence::Optional},
    {"rpFolderName", ArgType::String, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 1> open_something_args{{{"path", ArgType::String}}};

std::span<const CommandSpec> command_table() {
    static const std::array<CommandSpec, 9> table{{
        {"package_pack", Kind::Asynchronous, package_pack_args,
         [](shell::Application&, const ipc::Arguments& args) -> ipc::Reply {
             return Json(package_pack(args.string(0), args.string(1), args.optional_string_list(2),
                                      args.optional_string_list(3)));
         }},
        {"decompress_zip_file", Kind::Serial, decompress_zip_args,
         [](shell::Application&, const ipc::Arguments& args) -> ipc::Reply {
             return Json(decompress_zip_file(args.string(0), args.string(1), args.boolean(2),
                                             args.optional_string(3)));
         }},
        {"decompress_addon_zip_file", Kind::Serial, decompress_addon_args,
         [](shell::Application&, const ipc::Arguments& args) -> ipc::Reply {
             return Json(decompress_addon_zip_file(args.string(0), args.string(1), args.boolean(2),
                                                   args.optional_string(3), args.optional_string(4),
                                                   args.optional_string(5)));
         }},
        {"copy_folder_command", Kind::Serial, copy_folder_args,
         [](shell::Application&, const ipc::Arguments& args) -> ipc::Reply {
             return Json(copy_folder_command(args.string(0), args.string(1), args.optional_string(2),
                                             args.optional_string(3), args.optional_string(4)));
         }},
        {"open_something", Kind::Asynchronous, open_something_args,
         [](shell::Application&, const ipc::Arguments& args) -> ipc::Reply {
             return open_something(args.string(0));
         }},
        {"bring_to_front",
         Kind::MainThread,
         {},
         [](shell::Application& app, const ipc::Arguments&) -> ipc::Reply {
             bring_to_front(app);
             return Json(nullptr);
         }},
        {"get_session_uuid",
         Kind::Asynchronous,
         {},
         [](shell::Application&, const ipc::Arguments&) -> ipc::Reply { return get_session_uuid(); }},
        {"get_device_unique_id",
         Kind::Asynchronous,
         {},
         [](shell::Application&, const ipc::Arguments&) -> ipc::Reply {
             return Json(get_device_unique_id());
         }},
        {"get_bedrock_windows_versions",
         Kind::Asynchronous,
         {},
         [](shell::Application&, const ipc::Arguments&) -> ipc::Reply {
             auto versions = get_bedrock_windows_versions();
             if (versions.is_error())
                 return ipc::Rejection{versions.error().message()};
             return versions.value().to_json();
         }},
    }};
    return table;
}

static WorkerPool& serial_queue() {
    // Intentionally leaked, like the shared pool.
    static auto* queue = new WorkerPool(1, "serial");
    return *queue;
}

static void run_command(shell::Application& application, const CommandSpec& spec, ipc::Call& call) {
    ipc::run_guarded(
        [&](ipc::Call& c) {
            auto args = ipc::Arguments::decode(spec.name, spec.args, c.args);
            if (args.is_error()) {
                c.responder.reject(args.error().message());
                return;
            }
            c.responder.answer(spec.body(application, args.value()));
        },
        call);
}

bool dispatch_command(shell::Application& application, ipc::Call& call) {
    const CommandSpec* spec = nullptr;
    for (auto table : {command_table(), archive_command_table()}) {
        for (const auto& candidate : table) {
            if (candidate.name == call.command)
                spec = &candidate;
        }
    }
    if (!spec)
        return false;
    if (spec->kind == Kind::MainThread) {
        run_command(application, *spec, call);
        return true;
    }
    auto moved = std::make_shared<ipc::Call>(std::move(call));
    auto job = [&application, spec, moved] { run_command(application, *spec, *moved); };
    if (spec->kind == Kind::Serial)
        serial_queue().post(std::move(job));
    else
        WorkerPool::shared().post(std::move(job));
    return true;
}

} // namespace tessivar::commands
