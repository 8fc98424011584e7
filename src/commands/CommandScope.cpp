#include "commands/CommandScope.h"

#include "plugins/fs/PickedPaths.h"

namespace tessivar::commands {

CommandScope::CommandScope(const platform::Folders& folders,
                           std::shared_ptr<const plugins::PickedPaths> picked)
    : m_fs(plugins::ScopeRoots{folders.app_data, folders.app_local_data, folders.download},
           std::move(picked)),
      m_log(folders.log) {}

ErrorOr<std::filesystem::path> CommandScope::check(std::string_view requested,
                                                   plugins::FollowLast follow) const {
    std::filesystem::path path(requested);
    // No fs command name: the global scope, which every fs command shares.
    auto checked = m_fs.check("", path, follow);
    if (!checked.is_error() || m_log.empty() || !path.is_absolute())
        return checked;
    auto resolved = plugins::PathScope::canonical(path, follow);
    auto log_folder = plugins::PathScope::canonical(m_log);
    if (!resolved.is_error() && !log_folder.is_error() &&
        plugins::is_within(log_folder.value(), resolved.value()))
        return resolved.release_value();
    return checked;
}

} // namespace tessivar::commands
