#pragma once

#include "core/Json.h"
#include "ipc/FileRequest.h"
#include "ipc/Reply.h"
#include "platform/Folders.h"
#include "plugins/fs/PathScope.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tessivar::plugins {

class ChunkedWrites;
class OpenedWrites;
class PickedPaths;

// The bodies of the fs commands, runnable on any thread without a shell.
//
// Arguments (JSON object):
//   {"path": "<absolute path>"} or {"path": "<relative path>", "options": {"baseDir": "AppData"}}
//   (baseDir names a BaseDirectory; an absolute path with a baseDir is refused);
//   copy_file {"fromPath", "toPath", "options": {"fromPathBaseDir", "toPathBaseDir"}};
//   rename {"oldPath", "newPath", "options": {"oldPathBaseDir", "newPathBaseDir"}};
//   mkdir and remove take "options": {"recursive": bool}; truncate takes "len";
//   read_file also takes "options": {"offset", "length"} to read a part of the file;
//   write_file and write_text_file take the content as the raw request body and
//   "options": {"append", "create" (default true), "createNew"}, or
//   "options": {"chunk": {"id", "offset", "total"}} for one part of a file sent in
//   several (see ChunkedWrites): the file is replaced once every part has arrived.
// Answers: read_file raw bytes; read_text_file a string; exists a boolean;
//   read_dir [{"name", "isDirectory", "isFile", "isSymlink"}]; stat and lstat the
//   record of file_io::file_info; size a number; the rest null.
// Errors: "forbidden path: <path>" outside the scope (nothing is touched), the
//   shell's "invalid argument ..." text for a missing or ill-typed key, "unknown
//   base directory: <name>", or the system's reason ("cannot open <path>: ...").
class FsCommands {
public:
    FsCommands(const platform::Folders& folders, std::shared_ptr<const PickedPaths> picked);
    ~FsCommands();
    FsCommands(const FsCommands&) = delete;
    FsCommands& operator=(const FsCommands&) = delete;

    // The command names this plugin answers; the other fs keys of the capability
    // (file handles, line readers, watchers) are left to the router's "not implemented".
    static std::span<const std::string_view> names();

    // With `file_request` (a call of the file channel, see OpenedWrites, which the
    // router let through as a whole-file read_file or write_file) read_file
    // answers the opened file and write_file hands out a file to fill, then
    // commits or abandons it; every path passes the same scope check.
    ipc::Reply run(std::string_view command, const Json& args, std::optional<Bytes> body,
                   const ipc::FileRequest* file_request = nullptr) const;

private:
    platform::Folders m_folders;
    PathScope m_scope;
    std::unique_ptr<ChunkedWrites> m_chunked;
    std::unique_ptr<OpenedWrites> m_opened;
};

} // namespace tessivar::plugins
