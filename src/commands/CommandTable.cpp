/*
 * Routes page calls by name to command bodies. The hook builds the path scope on its first call,
 * then dispatch looks the name up in three tables and either runs the body at once or moves the
 * call into a job for a worker pool. Both ways meet in one guarded runner, which decodes the
 * arguments against the command's specs and then answers with what the body returns. The bodies in
 * this table pass their source and target paths through the scope before any work starts.
 */
#include "commands/CommandTable.h"

#include "commands/ArchiveCommands.h"
#include "commands/CommandScope.h"
#include "commands/CopyUtils.h"
#include "commands/DeviceId.h"
#include "commands/Extract.h"
#include "commands/GameVersions.h"
#include "commands/PackagingCommands.h"
#include "commands/SessionRecord.h"
#include "commands/WindowCommands.h"
#include "commands/ZipUtils.h"
#include "core/WorkerPool.h"
#include "ipc/Plugin.h"
#include "log/Log.h"
#include "shell/Application.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace tessivar::commands {

using ipc::ArgSpec;
using ipc::ArgType;
using ipc::Presence;

// The position in this list is the index the body reads: 0 and 1 are the paths, 2 and 3 the
// optional lists. An entry inserted in the middle shifts the indexes the body must use.
static constexpr std::array<ArgSpec, 4> package_pack_args{{
    {"path", ArgType::String},
    {"finalFilePath", ArgType::String},
    {"excludedFolders", ArgType::StringList, Presence::Optional},
    {"excludedFiles", ArgType::StringList, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 5> decompress_zip_args{{
    {"filePath", ArgType::String},
    {"fileTargetPath", ArgType::String},
    {"deleteFile", ArgType::Boolean},
    {"pathToReplace", ArgType::String, Presence::Optional},
    {"excludedFolders", ArgType::StringList, Presence::Optional},
}};
// The two folder names take positions 4 and 5, so excludedFolders is read at 6 here, against 4 in
// the plain zip command.
static constexpr std::array<ArgSpec, 7> decompress_addon_args{{
    {"filePath", ArgType::String},
    {"fileTargetPath", ArgType::String},
    {"deleteFile", ArgType::Boolean},
    {"pathToReplace", ArgType::String, Presence::Optional},
    {"bpFolderName", ArgType::String, Presence::Optional},
    {"rpFolderName", ArgType::String, Presence::Optional},
    {"excludedFolders", ArgType::StringList, Presence::Optional},
}};
// There is no deleteFile here, so the optional arguments start at 2 and excludedFolders ends up at
// 5.
static constexpr std::array<ArgSpec, 6> copy_folder_args{{
    {"sourcePath", ArgType::String},
    {"targetPath", ArgType::String},
    {"pathToReplace", ArgType::String, Presence::Optional},
    {"bpFolderName", ArgType::String, Presence::Optional},
    {"rpFolderName", ArgType::String, Presence::Optional},
    {"excludedFolders", ArgType::StringList, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 1> open_something_args{{{"path", ArgType::String}}};

// The canonical forms of the path arguments at `indexes`, or the refusal of the
// first one outside the scope: nothing runs on a path the fs plugin would refuse.
static ErrorOr<std::vector<std::string>> scoped_paths(const CommandScope& scope, const ipc::Arguments& args,
                                                      std::initializer_list<std::size_t> indexes) {
    std::vector<std::string> paths;
    // The results keep the order of `indexes`: with {0, 1}, element 0 comes from argument 0 and
    // element 1 from argument 1. The bodies rely on this to tell source from target.
    for (auto index : indexes)
        paths.push_back(TRY(scope.check(args.string(index))).string());
    return paths;
}

// Unlike done, this writes no log record of its own; the refusal only travels back in the reply.
static ipc::Reply refused(const Error& error) {
    return ipc::Rejection{error.message()};
}

// true, or the failure's reason: logged here once, since the page's answer is
// the only other place it goes.
static ipc::Reply done(std::string_view command, const ErrorOr<void>& result) {
    if (!result.is_error())
        return Json(true);
    log::error("commands", std::string(command) + ": " + result.error().message());
    return ipc::Rejection{result.error().message()};
}

std::span<const CommandSpec> command_table() {
    // Built on the first call and kept until the process ends, so pointers to its entries stay
    // valid in queued jobs. The size must match the entries: a spare slot would compile and hold
    // an empty name and an empty body.
    static const std::array<CommandSpec, 9> table{{
        {"package_pack", Kind::Asynchronous, package_pack_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             auto paths = scoped_paths(context.scope, args, {0, 1});
             if (paths.is_error())
                 return refused(paths.error());
             // Both lists are handed on as they were decoded, whereas the unpack and copy bodies
             // below turn a missing list into an empty one.
             return done("package_pack",
                         package_pack(paths.value()[0], paths.value()[1], args.optional_string_list(2),
                                      args.optional_string_list(3)));
         },
         Work::Archive},
        {"decompress_zip_file", Kind::Serial, decompress_zip_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             auto paths = scoped_paths(context.scope, args, {0, 1});
             if (paths.is_error())
                 return refused(paths.error());
             return done("decompress_zip_file",
                         decompress_zip_file(
                             paths.value()[0], paths.value()[1], args.boolean(2), args.optional_string(3),
                             args.optional_string_list(4).value_or(std::vector<std::string>{})));
         }},
        {"decompress_addon_zip_file", Kind::Serial, decompress_addon_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             auto paths = scoped_paths(context.scope, args, {0, 1});
             if (paths.is_error())
                 return refused(paths.error());
             return done("decompress_addon_zip_file",
                         decompress_addon_zip_file(
                             paths.value()[0], paths.value()[1], args.boolean(2), args.optional_string(3),
                             args.optional_string(4), args.optional_string(5),
                             args.optional_string_list(6).value_or(std::vector<std::string>{})));
         }},
        {"copy_folder_command", Kind::Serial, copy_folder_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             auto paths = scoped_paths(context.scope, args, {0, 1});
             if (paths.is_error())
                 return refused(paths.error());
             return done(
                 "copy_folder_command",
                 copy_folder_command(paths.value()[0], paths.value()[1], args.optional_string(2),
                                     args.optional_string(3), args.optional_string(4),
                                     args.optional_string_list(5).value_or(std::vector<std::string>{})));
         }},
        {"open_something", Kind::Asynchronous, open_something_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             auto path = context.scope.check(args.string(0));
             if (path.is_error())
                 return refused(path.error());
             // Only what is there: the launcher is never handed a name to interpret.
             struct stat st {};
             // A missing path, or something that is neither file nor folder, such as a socket, is
             // answered with false; a path outside the scope is a rejection instead.
             if (::stat(path.value().c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
                 return Json(false);
             return Json(open_something(path.value().string()));
         },
         Work::Launcher},
        {"bring_to_front",
         Kind::MainThread,
         {},
         [](const CommandContext& context, const ipc::Arguments&) -> ipc::Reply {
             bring_to_front(context.application);
             return Json(nullptr);
         }},
        {"get_session_uuid",
         Kind::Asynchronous,
         {},
         [](const CommandContext&, const ipc::Arguments&) -> ipc::Reply { return get_session_uuid(); }},
        {"get_device_unique_id",
         Kind::Asynchronous,
         {},
         [](const CommandContext&, const ipc::Arguments&) -> ipc::Reply {
             return Json(get_device_unique_id());
         }},
        {"get_bedrock_windows_versions",
         Kind::Asynchronous,
         {},
         [](const CommandContext&, const ipc::Arguments&) -> ipc::Reply {
             auto versions = get_bedrock_windows_versions();
             // This command answers with data rather than true, so it does not go through done,
             // and its failure is not logged here.
             if (versions.is_error())
                 return ipc::Rejection{versions.error().message()};
             return versions.value().to_json();
         },
         Work::Network},
    }};
    return table;
}

// The single worker is what keeps call order: with two, a copy posted after an unpack could start
// before the unpack had finished.
static WorkerPool& serial_queue() {
    // Intentionally leaked, like the shared pool.
    static auto* queue = new WorkerPool(1, "serial");
    return *queue;
}

static void run_command(const CommandContext& context, const CommandSpec& spec, ipc::Call& call) {
    ipc::run_guarded(
        [&](ipc::Call& c) {
            // Decoding happens in the thread that runs the body, so bad arguments to a serial
            // command are rejected only when its turn comes.
            auto args = ipc::Arguments::decode(spec.name, spec.args, c.args);
            if (args.is_error()) {
                c.responder.reject(args.error().message());
                // Leaving here keeps the responder to one answer and the body away from arguments
                // that did not decode.
                return;
            }
            c.responder.answer(spec.body(context, args.value()));
        },
        call);
}

bool dispatch_command(shell::Application& application, const CommandScope& scope, ipc::Call& call) {
    const CommandSpec* spec = nullptr;
    // The list holds spans, not entries. `spec` points into the tables' own storage, which must
    // therefore outlive this loop and the jobs posted below.
    for (auto table : {command_table(), archive_command_table(), packaging_command_table()}) {
        for (const auto& candidate : table) {
            // The search goes on after a match, so a name present twice would resolve to its last
            // entry; names need to be unique across the three tables.
            if (candidate.name == call.command)
                spec = &candidate;
        }
    }
    // Decided before `call` is moved from, so the caller still has it whole when the name is not
    // ours.
    if (!spec)
        return false;
    CommandContext context{application, scope};
    // Runs in the caller's thread and finishes before dispatch returns, so window commands depend
    // on dispatch being called on the main thread.
    if (spec->kind == Kind::MainThread) {
        run_command(context, *spec, call);
        return true;
    }
    // From here on the caller's `call` is moved from and only `moved` may be used. The shared
    // pointer lets the job be copied even where a Call cannot be.
    auto moved = std::make_shared<ipc::Call>(std::move(call));
    // The context is captured by value, but its members are references: the application and the
    // scope must both outlive the job.
    auto job = [context, spec, moved] { run_command(context, *spec, *moved); };
    // Serial commands from all three tables share one queue, and their `work` value is not looked
    // at; it picks the pool for asynchronous commands only.
    if (spec->kind == Kind::Serial)
        serial_queue().post(std::move(job));
    else
        WorkerPool::of(spec->work).post(std::move(job));
    return true;
}

shell::Builder::CommandHook command_hook(std::shared_ptr<const plugins::PickedPaths> picked) {
    // Built on the first call: the folders are the application's, known once it exists.
    struct Lazy {
        std::once_flag once;
        std::unique_ptr<CommandScope> scope;
    };
    // Copies of the hook share this one object and so one scope. A once_flag can be neither copied
    // nor moved, hence the pointer.
    auto lazy = std::make_shared<Lazy>();
    return [picked = std::move(picked), lazy](shell::Application& application, ipc::Call& call) {
        // Calls arriving together wait here until the scope exists, so the dereference below does
        // not meet a null pointer. The folders are read this once; later calls keep the scope
        // built from the first call's application.
        std::call_once(lazy->once,
                       [&] { lazy->scope = std::make_unique<CommandScope>(application.folders(), picked); });
        return dispatch_command(application, *lazy->scope, call);
    };
}

} // namespace tessivar::commands
