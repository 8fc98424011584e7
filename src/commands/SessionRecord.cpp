#include "commands/SessionRecord.h"

#include "core/FileDescriptor.h"
#include "core/Json.h"
#include "core/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace tessivar::commands {

// The process-wide session store; std::mutex serves waiters fairly enough for
// the two or three callers it ever has.
static std::mutex& session_mutex() {
    static std::mutex mutex;
    return mutex;
}

static std::optional<Session>& stored_session() {
    static std::optional<Session> session;
    return session;
}

std::string new_uuid_v4() {
    uuid_t raw;
    uuid_generate_random(raw);
    char text[37];
    uuid_unparse_lower(raw, text);
    return text;
}

std::string local_date(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string Session::to_file_text() const {
    OrderedJson record;
    record["uuid"] = uuid;
    record["date"] = date;
    record["changed"] = changed;
    record["app_data_path"] = app_data_path;
    return record.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

// Writes through a temporary file beside the target and a rename, so that a crash
// leaves either no record or a whole one, never an empty or cut file.
static ErrorOr<void> write_file_replacing(const std::filesystem::path& path, std::string_view text) {
    std::string temporary = (path.parent_path() / temporary_name()).string();
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.is_open())
        return Error::from_errno("session: cannot create a file in " + path.parent_path().string(), errno);
    auto fail = [&](int code) {
        file = {};
        ::unlink(temporary.c_str());
        return Error::from_errno("session: cannot write " + path.string(), code);
    };
    if (auto written = file.write_fully(bytes_of(text)); written.is_error())
        return fail(written.error().code());
    // Created 0600 until whole; the record is as readable as the UI's own files.
    if (fchmod(file.fd(), 0644) != 0 || fsync(file.fd()) != 0)
        return fail(errno);
    if (auto closed = file.close(); closed.is_error())
        return fail(closed.error().code());
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(errno);
    return {};
}

ErrorOr<void> initialize_global(const std::filesystem::path& app_data) {
    Session session{new_uuid_v4(), local_date(std::time(nullptr)), false, app_data.string()};
    auto folder = app_data / "Sessions" / session.uuid;

    std::lock_guard lock(session_mutex());
    stored_session() = session;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Error("session: cannot create " + folder.string() + ": " + error.message());
    return write_file_replacing(folder / "session.json", session.to_file_text());
}

std::string get_session_uuid() {
    std::lock_guard lock(session_mutex());
    return stored_session() ? stored_session()->uuid : std::string();
}

} // namespace tessivar::commands
