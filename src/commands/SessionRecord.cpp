#include "commands/SessionRecord.h"

#include "core/Json.h"

#include <uuid/uuid.h>

#include <cerrno>
#include <ctime>
#include <fstream>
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

ErrorOr<void> initialize_global(const std::filesystem::path& app_data) {
    Session session{new_uuid_v4(), local_date(std::time(nullptr)), false, app_data.string()};
    auto folder = app_data / "Sessions" / session.uuid;

    std::lock_guard lock(session_mutex());
    stored_session() = session;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Error("session: cannot create " + folder.string() + ": " + error.message());
    std::ofstream out(folder / "session.json", std::ios::binary | std::ios::trunc);
    auto text = session.to_file_text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        return Error("session: cannot write " + (folder / "session.json").string());
    return {};
}

std::string get_session_uuid() {
    std::lock_guard lock(session_mutex());
    return stored_session() ? stored_session()->uuid : std::string();
}

} // namespace tessivar::commands
