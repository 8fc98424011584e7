/*
 * Gives the log tests a temporary folder, a scoped time zone, UTC moments and a way to read whole
 * files. The two classes undo their work in their destructors, so it is also undone when a fatal
 * assertion leaves a test early. TZ belongs to the whole process, so a zone should be set before
 * other threads start using local time.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tessivar::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` holds
        // the real path afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which would end the
        // program if it left a destructor.
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Sets TZ for the scope of a test and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed variable at once.
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

// A UTC moment from its parts.
inline std::chrono::system_clock::time_point utc(int year, unsigned month, unsigned day, int hour, int minute,
                                                 int second, int millisecond = 0) {
    using namespace std::chrono;
    // sys_days counts from the epoch in UTC, so the result does not depend on TZ.
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{millisecond};
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A missing file and an empty one both give an empty string, so check for existence separately
    // where the difference matters.
    out << in.rdbuf();
    return out.str();
}

} // namespace tessivar::testing
