#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivar {

// The kinds of blocking work. Each has a bounded pool of its own, so that one kind
// that waits (a launcher that does not return, a 30 s network look-up, a large
// archive) never holds back another, above all the page's file calls.
enum class Work {
    Files,    // the page's file calls
    Archive,  // package, extraction and folder-copy tasks
    Launcher, // the system launcher
    Network,  // look-ups, downloads and reports
    Other,    // short jobs: identifiers, the session record, system facts
};

// The processors this process may run on (its affinity), not all that are online; at least 1.
std::size_t usable_cores();

// A fixed set of threads taking jobs in order. A pool of one thread is a serial queue.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads, const char* name = "worker");
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    WorkerPool(WorkerPool&&) = delete;
    WorkerPool& operator=(WorkerPool&&) = delete;

    void post(std::function<void()> job);
    std::size_t size() const { return m_threads.size(); }

    // The pool for one kind of work, created on first use.
    static WorkerPool& of(Work kind);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping{false};
    std::vector<std::thread> m_threads;
};

} // namespace tessivar
