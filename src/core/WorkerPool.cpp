#include "core/WorkerPool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace tessivar {

std::size_t usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(std::size_t threads, const char* name) {
    threads = std::max<std::size_t>(1, threads);
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { run(); });
        // Thread names are at most 15 bytes.
        std::string thread_name = std::string(name).substr(0, 10) + "-" + std::to_string(i % 1000);
        pthread_setname_np(m_threads.back().native_handle(), thread_name.c_str());
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void WorkerPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // A job owns its own error handling; one that throws anyway must not take
        // the worker down with it.
        try {
            job();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "worker: job failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "worker: job failed\n");
        }
    }
}

// Thread counts are bounds, not targets: a pool starts them all at first use.
static WorkerPool* make_pool(Work kind) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    switch (kind) {
    case Work::Files:
        return new WorkerPool(std::max<std::size_t>(4, cores), "files");
    case Work::Archive:
        // Package tasks mostly wait for their compression pool; four may run at once.
        return new WorkerPool(4, "archive");
    case Work::Launcher:
        return new WorkerPool(2, "launcher");
    case Work::Network:
        return new WorkerPool(4, "network");
    case Work::Other:
        break;
    }
    return new WorkerPool(2, "other");
}

WorkerPool& WorkerPool::of(Work kind) {
    // Intentionally leaked: workers may still be finishing when static destructors run.
    switch (kind) {
    case Work::Files: {
        static WorkerPool* pool = make_pool(Work::Files);
        return *pool;
    }
    case Work::Archive: {
        static WorkerPool* pool = make_pool(Work::Archive);
        return *pool;
    }
    case Work::Launcher: {
        static WorkerPool* pool = make_pool(Work::Launcher);
        return *pool;
    }
    case Work::Network: {
        static WorkerPool* pool = make_pool(Work::Network);
        return *pool;
    }
    case Work::Other:
        break;
    }
    static WorkerPool* pool = make_pool(Work::Other);
    return *pool;
}

} // namespace tessivar
