#include "core/WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace tessivar {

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

WorkerPool& WorkerPool::shared() {
    // Intentionally leaked: workers may still be finishing when static destructors run.
    static auto* pool = new WorkerPool(std::max(4u, std::thread::hardware_concurrency()), "async");
    return *pool;
}

} // namespace tessivar
