/*
 * Looks up a command by name and runs its handler, either inline on the calling thread or on the
 * worker pool chosen from its RunOn value, with exceptions turned into rejections in both cases.
 */
#include "ipc/Plugin.h"

#include "core/WorkerPool.h"

#include <exception>
#include <memory>

namespace tessivar::ipc {

void run_guarded(const Plugin::Handler& handler, Call& call) {
    try {
        handler(call);
    } catch (const std::exception& error) {
        call.responder.reject(error.what());
    } catch (...) {
        call.responder.reject("The command failed");
    }
}

static Work work_of(RunOn where) {
    switch (where) {
    case RunOn::Files:
        return Work::Files;
    case RunOn::Launcher:
        return Work::Launcher;
    case RunOn::Network:
        return Work::Network;
    // MainThread does not get here from handle(), which runs such commands itself.
    case RunOn::MainThread:
    case RunOn::Worker:
        break;
    }
    return Work::Other;
}

void Plugin::add_command(std::string command, RunOn where, Handler handler) {
    m_commands.insert_or_assign(std::move(command), Entry{where, std::move(handler)});
}

bool Plugin::handle(std::string_view command, Call call) {
    auto it = m_commands.find(command);
    if (it == m_commands.end())
        return false;
    const Entry& entry = it->second;
    if (entry.where == RunOn::MainThread) {
        run_guarded(entry.handler, call);
        return true;
    }
    auto moved = std::make_shared<Call>(std::move(call));
    // The task holds its own copy of the handler and shares ownership of the call, as handle() may
    // return before the body has run.
    WorkerPool::of(work_of(entry.where)).post([handler = entry.handler, moved] {
        run_guarded(handler, *moved);
    });
    return true;
}

} // namespace tessivar::ipc
