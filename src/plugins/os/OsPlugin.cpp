/*
 * Answers the page's questions about the system, some from values fixed when the plugin is built
 * and the others worked out on each call. The architecture comes from the compiler's target
 * macros, and the version from the os-release files with uname as the fallback.
 */
#include "plugins/os/OsPlugin.h"

#include "platform/Folders.h"

#include <sys/utsname.h>

#include <fstream>

namespace tessivar::plugins {

std::string_view OsPlugin::arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
    return "unknown";
#endif
}

static std::string os_release_version(const char* path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("VERSION_ID="))
            continue;
        // 11 is the length of "VERSION_ID=". One matching pair of quotes is then cut, so
        // VERSION_ID="24.04" gives 24.04.
        std::string value = line.substr(11);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

std::string OsPlugin::version() {
    // A file that cannot be opened yields no lines and so an empty value, which moves the search
    // on to the next source.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto value = os_release_version(path);
        if (!value.empty())
            return value;
    }
    struct utsname names {};
    if (uname(&names) == 0)
        return names.release;
    return "unknown";
}

OsPlugin::OsPlugin() : Plugin("os") {
    auto constant = [this](const char* name, Json value) {
        add_command(name, ipc::RunOn::MainThread,
                    [value](ipc::Call& call) { call.responder.resolve(value); });
    };
    constant("arch", std::string(arch()));
    constant("exe_extension", "");
    constant("family", "unix");
    constant("os_type", "linux");
    constant("platform", "linux");
    add_command("locale", ipc::RunOn::MainThread,
                [](ipc::Call& call) { call.responder.resolve(platform::system_locale()); });
    // On a worker because version() reads files.
    add_command("version", ipc::RunOn::Worker, [](ipc::Call& call) { call.responder.resolve(version()); });
}

} // namespace tessivar::plugins
