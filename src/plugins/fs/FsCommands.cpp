/*
 * Runs the page's file commands: a table maps each name to a handler, which decodes JSON arguments
 * and acts on paths the scope has allowed. FsCommands::run packs a call into a Request; the
 * handler gets its paths through target(), which joins them to their base folder and has PathScope
 * resolve and check them, then calls file_io or the system. Handlers must use the path target()
 * returns, not the request's text, since that resolved form is the one checked. Errors travel up
 * through TRY and become rejections in run. State that outlives a call sits in the ChunkedWrites
 * and OpenedWrites objects.
 */
#include "plugins/fs/FsCommands.h"

#include "core/FileDescriptor.h"
#include "ipc/Arguments.h"
#include "log/Log.h"
#include "plugins/fs/ChunkedWrites.h"
#include "plugins/fs/FileIo.h"
#include "plugins/fs/OpenedWrites.h"
#include "plugins/fs/PickedPaths.h"
#include "plugins/path/BaseDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tessivar::plugins {

// PATH_MAX: nothing longer can be opened anyway.
static constexpr std::size_t max_path_length = 4096;

namespace {

// One decoded call: the command's name and key, its arguments and its options.
struct Request {
    // The bare name, such as "read_file", selects the scope entries; the key,
    // "plugin:fs|read_file", appears in argument errors. The reference and pointer members borrow
    // from run's caller or from FsCommands, so a Request must not outlive the call.
    std::string_view name;
    std::string key;
    const Json& args;
    // Null when the call has no options or gives them as null; handlers then fall back to their
    // defaults.
    const Json* options;
    const platform::Folders& folders;
    const PathScope& scope;
    ChunkedWrites& chunked;
    OpenedWrites& opened;
    // Null for an ordinary call, whose content travels in the request body or the reply.
    const ipc::FileRequest* file_request; // a call of the file channel
};

} // namespace

static Error invalid(const Request& request, std::string_view key, std::string_view cause) {
    return Error(ipc::argument_error(request.key, key, cause));
}

// An absent or null option gives an empty optional rather than false, so each caller picks its own
// default: "create" falls back to true, "append" to false. Other types are refused, so the string
// "true" is an error.
static ErrorOr<std::optional<bool>> flag(const Request& request, std::string_view key) {
    if (!request.options)
        return std::optional<bool>();
    auto it = request.options->find(key);
    if (it == request.options->end() || it->is_null())
        return std::optional<bool>();
    if (!it->is_boolean())
        return invalid(request, key, std::string("expected a boolean, found ") + it->type_name());
    return std::optional<bool>(it->get<bool>());
}

// A byte count or offset: an integer from 0 to 2^53 (what a JSON number holds exactly).
static ErrorOr<std::optional<std::uint64_t>> byte_count(const Request& request, const Json* object,
                                                        std::string_view key) {
    // The object varies by caller: the options for read_file, the arguments themselves for
    // truncate, the chunk record for a part. Only the options can be null.
    if (!object)
        return std::optional<std::uint64_t>();
    auto it = object->find(key);
    if (it == object->end() || it->is_null())
        return std::optional<std::uint64_t>();
    // Unsigned values are tested first because they also count as integers, and reading a huge one
    // as signed could turn it negative. 9007199254740992 (2^53) passes and the next number is
    // refused; -1 fails the sign test, and 1.5 is not an integer at all.
    bool fits = it->is_number_unsigned() ? it->get<std::uint64_t>() <= (std::uint64_t(1) << 53)
                                         : it->is_number_integer() && it->get<std::int64_t>() >= 0;
    if (!fits)
        return invalid(request, key, "expected a whole number of bytes, 0 or more");
    return std::optional<std::uint64_t>(it->get<std::uint64_t>());
}

// The absolute path a path key and its base-folder option name, before the scope check.
static ErrorOr<std::filesystem::path> requested_path(const Request& request, std::string_view path_key,
                                                     std::string_view base_key) {
    auto it = request.args.find(path_key);
    if (it == request.args.end() || it->is_null())
        return invalid(request, path_key, "missing required key");
    if (!it->is_string())
        return invalid(request, path_key, std::string("expected a string, found ") + it->type_name());
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty())
        return invalid(request, path_key, "the path is empty");
    if (text.size() > max_path_length)
        return invalid(request, path_key, "the path is too long");
    // System calls take the path as a C string and would stop at the NUL, so the path acted on
    // would be shorter than the one checked.
    if (text.find('\0') != std::string::npos)
        return invalid(request, path_key, "the path holds a NUL character");

    std::filesystem::path path(text);
    const Json* base = nullptr;
    if (request.options) {
        auto found = request.options->find(base_key);
        if (found != request.options->end() && !found->is_null())
            base = &*found;
    }
    // Without a base folder the path must stand by itself; a relative one would otherwise depend
    // on the process's working directory.
    if (!base) {
        if (!path.is_absolute())
            return invalid(request, path_key, "a relative path needs the option " + std::string(base_key));
        return path;
    }
    if (!base->is_string())
        return invalid(request, base_key, std::string("expected a string, found ") + base->type_name());
    auto directory = parse_base_directory(base->get_ref<const std::string&>());
    if (!directory)
        return Error("unknown base directory: " + base->get<std::string>());
    // Joining with an absolute right-hand side drops the left one: folder / "/tmp/x" is just
    // "/tmp/x", and the base folder would be silently ignored.
    if (path.is_absolute())
        return invalid(request, path_key, "an absolute path takes no " + std::string(base_key));
    auto folder = TRY(resolve_base_directory(*directory, request.folders));
    if (!folder.is_absolute())
        return Error("unknown path");
    // A ".." in the path is not folded here. With the base "/data/app", "../x" leaves as
    // "/data/app/../x"; the scope check folds it to "/data/x" and judges that.
    return folder / path;
}

// The canonical path of a path key, once the scope allows it.
static ErrorOr<std::filesystem::path> target(const Request& request, std::string_view path_key = "path",
                                             std::string_view base_key = "baseDir",
                                             FollowLast follow = FollowLast::Yes) {
    auto requested = TRY(requested_path(request, path_key, base_key));
    // `follow` concerns only the last name: links in the folders above it are resolved either way.
    // Argument errors have already returned through TRY, so the warning below covers scope
    // refusals alone.
    auto checked = request.scope.check(request.name, requested, follow);
    if (checked.is_error())
        log::warn("fs", "fs." + std::string(request.name) + ": " + checked.error().message());
    return checked;
}

// `code` is a copy of errno taken at the call, so building the message here cannot change the
// reason reported.
static Error system_error(std::string_view what, const std::filesystem::path& path, int code) {
    return Error::from_errno(std::string(what) + " " + path.string(), code);
}

using Body = std::optional<Bytes>;

static ErrorOr<ipc::Reply> run_read_file(const Request& request, Body&) {
    auto offset = TRY(byte_count(request, request.options, "offset"));
    auto length = TRY(byte_count(request, request.options, "length"));
    auto path = TRY(target(request));
    // The file channel gets an open descriptor instead of the bytes.
    if (request.file_request)
        return ipc::Reply(TRY(file_io::open_whole_file(path)));
    if (!offset && !length)
        return ipc::Reply(TRY(file_io::read_file(path)));
    // Either bound may be missing: an offset of 100 alone reads from byte 100 with the size limit
    // as length, and the read ends early at the end of the file; a length alone starts at 0.
    return ipc::Reply(
        TRY(file_io::read_range(path, offset.value_or(0), length.value_or(file_io::max_file_size))));
}

static ErrorOr<ipc::Reply> run_read_text_file(const Request& request, Body&) {
    auto path = TRY(target(request));
    auto bytes = TRY(file_io::read_file(path));
    // Invalid UTF-8 is replaced when the answer is encoded, never rejected.
    return ipc::Reply(Json(std::string(bytes.begin(), bytes.end())));
}

// One part of a file sent in several: {"chunk": {"id", "offset", "total"}}.
static ErrorOr<ipc::Reply> write_chunk(const Request& request, const Json& chunk, const Bytes& body,
                                       const file_io::WriteMode& mode) {
    if (!chunk.is_object())
        return invalid(request, "chunk", std::string("expected an object, found ") + chunk.type_name());
    // Parts are assembled into one replacing write, so options that append, demand a new file or
    // forbid creating one cannot be honoured.
    if (mode.append || mode.create_new || !mode.create)
        return invalid(request, "chunk", "a file sent in parts always replaces the file");
    auto id = chunk.find("id");
    if (id == chunk.end() || !id->is_string())
        return invalid(request, "chunk", "expected an `id` string");
    auto offset = TRY(byte_count(request, &chunk, "offset"));
    auto total = TRY(byte_count(request, &chunk, "total"));
    // This tests presence, not value: an offset of 0, as the first part has, is accepted.
    if (!offset || !total)
        return invalid(request, "chunk", "expected `offset` and `total`");
    // The scope is checked again for each part, as every part is a call of its own.
    auto path = TRY(target(request));
    // True from the part that completed the file, so the page can tell a write
    // that never came together from one that did.
    bool complete =
        TRY(request.chunked.write(path, ChunkedWrites::Part{id->get<std::string>(), *offset, *total}, body));
    return ipc::Reply(Json(complete));
}

// The file channel's write, always a whole replacing one: a file to fill, then
// its commit or abandon.
static ErrorOr<ipc::Reply> write_opened(const Request& request) {
    // Each step resolves and checks the path anew. OpenedWrites looks for both the token and the
    // target it was opened for, so commit and abandon must name the same file as open did.
    auto path = TRY(target(request));
    const auto& file = *request.file_request;
    switch (file.step) {
    case ipc::FileRequest::Step::Open:
        return ipc::Reply(TRY(request.opened.open(path, file.size)));
    case ipc::FileRequest::Step::Commit:
        TRY(request.opened.commit(path, file.token));
        return ipc::Reply(Json(nullptr));
    case ipc::FileRequest::Step::Abandon:
        break;
    }
    // Abandoning an unknown token does nothing, so the page gets null whether or not a file was
    // dropped.
    request.opened.abandon(path, file.token);
    return ipc::Reply(Json(nullptr));
}

static ErrorOr<ipc::Reply> run_write_file(const Request& request, Body& body) {
    file_io::WriteMode mode;
    mode.append = TRY(flag(request, "append")).value_or(false);
    mode.create = TRY(flag(request, "create")).value_or(true);
    mode.create_new = TRY(flag(request, "createNew")).value_or(false);
    // A channel call branches off before the body is looked at, because its content is written
    // through the descriptor handed out.
    if (request.file_request)
        return write_opened(request);
    // A missing body is an error, but one that is present with no bytes is valid and writes an
    // empty file.
    if (!body)
        return Error("plugin:fs|" + std::string(request.name) +
                     " takes the file's content as the raw request body");
    if (request.options) {
        if (auto chunk = request.options->find("chunk"); chunk != request.options->end() && !chunk->is_null())
            return write_chunk(request, *chunk, *body, mode);
    }
    auto path = TRY(target(request));
    TRY(file_io::write_file(path, *body, mode));
    return ipc::Reply(Json(nullptr));
}

static ErrorOr<ipc::Reply> run_exists(const Request& request, Body&) {
    auto path = TRY(target(request));
    struct stat info {};
    // The path is already resolved, so a link at its end was followed: a link to a missing file
    // answers false. ENOTDIR, a file standing where a folder is needed, also means the path cannot
    // exist; other failures, such as no access, are reported rather than answered as false.
    if (::lstat(path.c_str(), &info) == 0)
        return ipc::Reply(Json(true));
    if (errno == ENOENT || errno == ENOTDIR)
        return ipc::Reply(Json(false));
    return system_error("cannot stat", path, errno);
}

static ErrorOr<ipc::Reply> run_mkdir(const Request& request, Body&) {
    bool recursive = TRY(flag(request, "recursive")).value_or(false);
    auto path = TRY(target(request));
    std::error_code error;
    // create_directory returns false without an error when the folder is already there. The plain
    // form turns that into "file exists", while the recursive form accepts an existing folder as
    // success.
    if (recursive)
        std::filesystem::create_directories(path, error);
    else if (!std::filesystem::create_directory(path, error) && !error)
        error = std::make_error_code(std::errc::file_exists);
    if (error)
        return system_error("cannot create the folder", path, error.value());
    return ipc::Reply(Json(nullptr));
}

static ErrorOr<ipc::Reply> run_remove(const Request& request, Body&) {
    bool recursive = TRY(flag(request, "recursive")).value_or(false);
    // A link is removed itself, never what it points at.
    auto path = TRY(target(request, "path", "baseDir", FollowLast::No));
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return system_error("cannot remove", path, errno);
    // lstat describes a link itself, so a link to a folder is not S_ISDIR and takes the branch
    // below. There remove() unlinks files and links and deletes only empty folders; a full one
    // fails unless `recursive` is set.
    if (recursive && S_ISDIR(info.st_mode)) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (error)
            return system_error("cannot remove", path, error.value());
    } else if (::remove(path.c_str()) != 0) {
        return system_error("cannot remove", path, errno);
    }
    return ipc::Reply(Json(nullptr));
}

static ErrorOr<ipc::Reply> run_read_dir(const Request& request, Body&) {
    auto path = TRY(target(request));
    return ipc::Reply(TRY(file_io::list_directory(path)));
}

static ErrorOr<ipc::Reply> run_stat(const Request& request, Body&) {
    auto path = TRY(target(request));
    return ipc::Reply(TRY(file_io::file_info(path, FollowLast::Yes)));
}

static ErrorOr<ipc::Reply> run_lstat(const Request& request, Body&) {
    // FollowLast::No is needed twice: here to keep the last link in the path, and below to
    // describe that link instead of what it names.
    auto path = TRY(target(request, "path", "baseDir", FollowLast::No));
    return ipc::Reply(TRY(file_io::file_info(path, FollowLast::No)));
}

static ErrorOr<ipc::Reply> run_copy_file(const Request& request, Body&) {
    // Both paths must pass the scope of "copy_file" before anything is copied; each has its own
    // base-folder option.
    auto from = TRY(target(request, "fromPath", "fromPathBaseDir"));
    auto to = TRY(target(request, "toPath", "toPathBaseDir"));
    TRY(file_io::copy_file(from, to));
    return ipc::Reply(Json(nullptr));
}

static ErrorOr<ipc::Reply> run_rename(const Request& request, Body&) {
    // Links are moved as links.
    auto from = TRY(target(request, "oldPath", "oldPathBaseDir", FollowLast::No));
    auto to = TRY(target(request, "newPath", "newPathBaseDir", FollowLast::No));
    // rename() replaces an existing file at the new path in one step, and fails between two file
    // systems, as it never copies.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return system_error("cannot rename " + from.string() + " to", to, errno);
    return ipc::Reply(Json(nullptr));
}

static ErrorOr<ipc::Reply> run_size(const Request& request, Body&) {
    auto path = TRY(target(request));
    return ipc::Reply(Json(TRY(file_io::total_size(path))));
}

static ErrorOr<ipc::Reply> run_truncate(const Request& request, Body&) {
    // "len" sits beside "path", not in the options. Without it the file is emptied; a length past
    // the end extends the file with zero bytes.
    auto length = TRY(byte_count(request, &request.args, "len")).value_or(0);
    auto path = TRY(target(request));
    if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0)
        return system_error("cannot truncate", path, errno);
    return ipc::Reply(Json(nullptr));
}

static ErrorOr<ipc::Reply> run_create(const Request& request, Body&) {
    auto path = TRY(target(request));
    // Existing content is dropped. `path` has its links resolved, so O_NOFOLLOW matters only if a
    // link has since appeared at the last name: the open then fails instead of following it.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file.is_open())
        return system_error("cannot create", path, errno);
    return ipc::Reply(Json(nullptr));
}

struct Command {
    std::string_view name;
    ErrorOr<ipc::Reply> (*handler)(const Request&, Body&);
};

// Both write commands share a handler but are checked against the scope under their own names. The
// size must match the entries: with fewer, the array would end in an empty name and a null
// handler.
static constexpr std::array<Command, 15> commands{{
    {"read_file", run_read_file},
    {"read_text_file", run_read_text_file},
    {"write_file", run_write_file},
    {"write_text_file", run_write_file},
    {"exists", run_exists},
    {"mkdir", run_mkdir},
    {"remove", run_remove},
    {"read_dir", run_read_dir},
    {"stat", run_stat},
    {"lstat", run_lstat},
    {"copy_file", run_copy_file},
    {"rename", run_rename},
    {"size", run_size},
    {"truncate", run_truncate},
    {"create", run_create},
}};

// Built at compile time from the table, so the two cannot drift apart; its static storage lets
// names() return a span that stays valid.
static constexpr auto command_names = [] {
    std::array<std::string_view, commands.size()> list{};
    for (std::size_t i = 0; i < commands.size(); ++i)
        list[i] = commands[i].name;
    return list;
}();

FsCommands::FsCommands(const platform::Folders& folders, std::shared_ptr<const PickedPaths> picked)
    : m_folders(folders),
      m_scope(ScopeRoots{folders.app_data, folders.app_local_data, folders.download}, std::move(picked)),
      m_chunked(std::make_unique<ChunkedWrites>()), m_opened(std::make_unique<OpenedWrites>()) {}

// Defined here because ChunkedWrites and OpenedWrites are only declared in the header, and
// unique_ptr needs the full types to delete them.
FsCommands::~FsCommands() = default;

std::span<const std::string_view> FsCommands::names() {
    return command_names;
}

// Being const, run can be shared by worker threads, yet the two write objects still change:
// constness does not pass through unique_ptr.
ipc::Reply FsCommands::run(std::string_view command, const Json& args, std::optional<Bytes> body,
                           const ipc::FileRequest* file_request) const {
    std::string key = "plugin:fs|" + std::string(command);
    for (const auto& entry : commands) {
        if (entry.name != command)
            continue;
        if (!args.is_object())
            return ipc::Rejection{"invalid arguments for command `" + key + "`: expected an object, found " +
                                  args.type_name()};
        const Json* options = nullptr;
        // Options given as null count as absent; any other non-object is refused before a handler
        // runs.
        if (auto it = args.find("options"); it != args.end() && !it->is_null()) {
            if (!it->is_object())
                return ipc::Rejection{ipc::argument_error(
                    key, "options", std::string("expected an object, found ") + it->type_name())};
            options = &*it;
        }
        Request request{command, key, args, options, m_folders, m_scope, *m_chunked, *m_opened, file_request};
        auto reply = entry.handler(request, body);
        if (reply.is_error())
            return ipc::Rejection{reply.error().message()};
        return reply.release_value();
    }
    return ipc::Rejection{"Command " + key + " is not implemented"};
}

} // namespace tessivar::plugins
