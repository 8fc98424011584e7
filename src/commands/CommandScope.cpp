/*
 * Holds one process-wide path scope behind a mutex: setting swaps it, and each check works on its
 * own reference to it.
 */
#include "commands/CommandScope.h"

#include "plugins/fs/PathScope.h"

#include <mutex>

namespace tessivar::commands {

static std::mutex scope_mutex;
static std::shared_ptr<const plugins::PathScope> current_scope;

void set_command_scope(std::shared_ptr<const plugins::PathScope> scope) {
    std::lock_guard lock(scope_mutex);
    current_scope = std::move(scope);
}

ErrorOr<std::filesystem::path> scoped_path(std::string_view as, std::string_view path) {
    std::shared_ptr<const plugins::PathScope> scope;
    {
        std::lock_guard lock(scope_mutex);
        // The copy keeps the scope alive once the lock is released, so a swap in the meantime
        // cannot destroy it during the check.
        scope = current_scope;
    }
    if (!scope)
        return Error("forbidden path: " + std::string(path));
    return scope->check(as, std::filesystem::path(path));
}

} // namespace tessivar::commands
