// Runs one of the program's writers on a target and lets the kernel kill it
// mid-write: with RLIMIT_FSIZE set, the write that takes its file past the limit
// brings SIGXFSZ, which ends the process on the spot, as kill -9 would, with no
// destructor run and no clean-up of its own.
//
//   interrupted_write_app <writer> <target> <source> <journal folder> <named|unnamed> <limit>
//
// <writer> is package (source: a staging folder), write_file, chunked, channel,
// copy or update (source: a file whose bytes are written).

#include "commands/ZipUtils.h"
#include "core/FileDescriptor.h"
#include "core/TemporaryFile.h"
#include "core/WriteJournal.h"
#include "plugins/fs/ChunkedWrites.h"
#include "plugins/fs/FileIo.h"
#include "plugins/fs/OpenedWrites.h"
#include "plugins/updater/Updater.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tessivar;

static int done(std::string_view writer, bool ok, const std::string& why = {}) {
    std::fprintf(stderr, "%.*s was not stopped: %s %s\n", static_cast<int>(writer.size()), writer.data(),
                 ok ? "finished" : "failed", why.c_str());
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s writer target source journal named|unnamed limit\n", argv[0]);
        return 2;
    }
    const std::string_view writer = argv[1];
    const std::filesystem::path target = argv[2];
    const std::string source = argv[3];
    write_journal::keep_in(argv[4]);
    TemporaryFile::use_named_files_only(std::string_view(argv[5]) == "named");
    const auto limit = static_cast<rlim_t>(std::strtoull(argv[6], nullptr, 10));

    // Everything the writer reads is read before the limit is set.
    Bytes bytes;
    if (writer != "package") {
        auto read = plugins::file_io::read_file(source);
        if (read.is_error())
            return done(writer, false, read.error().message());
        bytes = read.release_value();
    }
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);

    if (writer == "package")
        return done(writer, !commands::package_pack(source, target, std::nullopt, std::nullopt).is_error());
    if (writer == "write_file") {
        auto written = plugins::file_io::write_file(target, bytes, {});
        return done(writer, !written.is_error());
    }
    if (writer == "chunked") {
        // Two parts, as the page sends a large file; the second one passes the limit.
        plugins::ChunkedWrites writes;
        const std::uint64_t half = limit / 2;
        std::span<const std::uint8_t> all(bytes);
        auto first = writes.write(target, {"interrupted-write", 0, all.size()}, all.first(half));
        if (first.is_error())
            return done(writer, false, first.error().message());
        auto second = writes.write(target, {"interrupted-write", half, all.size()}, all.subspan(half));
        return done(writer, !second.is_error());
    }
    if (writer == "channel") {
        // The web process fills the descriptor it is handed; here this process does.
        plugins::OpenedWrites writes;
        auto opened = writes.open(target, bytes.size());
        if (opened.is_error())
            return done(writer, false, opened.error().message());
        auto written = opened.value().descriptor->write_fully(bytes);
        if (written.is_error())
            return done(writer, false, written.error().message());
        return done(writer, !writes.commit(target, opened.value().token).is_error());
    }
    if (writer == "copy")
        return done(writer, !plugins::file_io::copy_file(source, target).is_error());
    if (writer == "update") {
        FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        auto replaced = plugins::updater::replace_file_atomically(file.fd(), target);
        return done(writer, !replaced.is_error());
    }
    std::fprintf(stderr, "unknown writer %s\n", argv[1]);
    return 2;
}
