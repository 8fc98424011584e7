/*
 * Builds two JSON objects that describe the machine, one for the system and one for the hardware,
 * from uname(), sysinfo(), sysconf() and two text files. Each source is optional: a call that
 * fails or a value that is not found leaves its key out, so a reader must not expect more than
 * "type", and "name" for the system. Nothing is cached, and each call reads its sources again.
 */
#include "crash/Contexts.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace tessivar::crash {

// The "=" in the prefix keeps VERSION_ID from matching a longer key. A file that cannot be opened
// ends the loop at once and gives an empty string.
static std::string os_release_value(const std::string& key) {
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        if (!line.starts_with(key + "="))
            continue;
        auto value = line.substr(key.size() + 1);
        // One matching pair of quotes is removed; the size check keeps a lone quote from counting
        // as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

Json os_context() {
    Json os{{"type", "os"}, {"name", "Linux"}};
    struct utsname names {};
    if (uname(&names) == 0) {
        os["kernel_version"] = names.release;
        os["build"] = names.version;
    }
    if (auto distribution = os_release_value("NAME"); !distribution.empty())
        os["distribution_name"] = distribution;
    if (auto version = os_release_value("VERSION_ID"); !version.empty()) {
        os["version"] = version;
        os["distribution_version"] = version;
    }
    return os;
}

static std::string cpu_model() {
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
        if (!line.starts_with("model name"))
            continue;
        // Skips the colon and the blank after it, so "model name : X" gives "X".
        auto colon = line.find(':');
        if (colon != std::string::npos && colon + 2 <= line.size())
            return line.substr(colon + 2);
    }
    return {};
}

Json device_context() {
    Json device{{"type", "device"}};
    struct utsname names {};
    if (uname(&names) == 0)
        device["arch"] = names.machine;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // The counts are in units of mem_unit bytes; widening first keeps the product in 64 bits.
        device["memory_size"] = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
        device["free_memory"] = static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
    }
    if (auto count = sysconf(_SC_NPROCESSORS_ONLN); count > 0)
        device["processor_count"] = count;
    if (auto model = cpu_model(); !model.empty())
        device["cpu_description"] = model;
    return device;
}

} // namespace tessivar::crash
