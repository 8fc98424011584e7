#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivar {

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

    // The shell's pool for asynchronous commands, created on first use.
    static WorkerPool& shared();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping{false};
    std::vector<std::thread> m_threads;
};

} // namespace tessivar
