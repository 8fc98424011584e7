/*
 * Runs xdg-open with the target as a single argument and its standard streams tied to /dev/null,
 * then blocks the calling thread until it exits. The result reflects the launcher's own exit
 * status, not what the opened program does later.
 */
#include "platform/Launcher.h"

#include "core/FileDescriptor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

extern char** environ;

namespace tessivar::platform {

bool open_with_system(const std::string& path_or_url) {
    if (path_or_url.empty())
        return false;
    // A relative path that begins with "-" would read as an option of the launcher.
    std::string target = path_or_url;
    // Started in /tmp, "-a.txt" becomes "/tmp/-a.txt".
    if (target.starts_with('-'))
        target = (std::filesystem::current_path() / target).string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);

    const char* launcher = "xdg-open";
    char* argv[] = {const_cast<char*>(launcher), target.data(), nullptr};
    pid_t pid = 0;
    // The error number comes back as the return value, not through errno.
    int spawned = posix_spawnp(&pid, launcher, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // Waiting also reaps the child, which would otherwise remain a zombie.
    if (retry_interrupted([&] { return waitpid(pid, &status, 0); }) < 0)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace tessivar::platform
