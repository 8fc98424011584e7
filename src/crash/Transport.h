#pragma once

#include "crash/Dsn.h"
#include "crash/Envelope.h"
#include "crash/RateLimits.h"
#include "crash/Spool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tessivar::crash {

// Sends envelopes to the report server on its own thread, over HTTPS with the
// certificate checked. The queue is bounded; rate-limit answers hold back the
// categories they name; what cannot be sent for want of a network goes to the spool.
class Transport {
public:
    struct Options {
        Dsn dsn;
        std::string user_agent;
        std::shared_ptr<Spool> spool; // may be null: unsent envelopes are then dropped
        std::size_t queue_capacity{64};
        std::chrono::seconds connect_timeout{10};
        std::chrono::seconds request_timeout{30};
    };

    explicit Transport(Options options);
    ~Transport();

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    void send(Envelope envelope);
    // Queues what earlier runs left in the spool, behind fresh envelopes.
    void send_spooled();

    // True once every fresh envelope has been handled.
    bool flush(std::chrono::milliseconds timeout);
    // The process is about to end: whatever is still queued or in flight after
    // the time-out goes to the spool from the calling thread.
    bool flush_or_spool(std::chrono::milliseconds timeout);
    // Flushes within the time-out, then stops the thread; the rest is spooled.
    void shutdown(std::chrono::milliseconds timeout);

private:
    struct Job {
        std::optional<Envelope> envelope;          // a fresh envelope
        std::optional<std::filesystem::path> file; // or one in the spool
    };
    enum class Outcome { Sent, Dropped, Failed };

    void run();
    Outcome deliver(Job& job);
    Outcome post(const Bytes& body);
    void spool(const Bytes& body);
    void spool_fresh_locked();

    Options m_options;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_fresh;
    std::deque<Job> m_spooled;
    std::shared_ptr<const Bytes> m_in_flight; // body of a fresh envelope being sent
    bool m_stopping{false};
    std::atomic<bool> m_cancel{false};
    RateLimits m_limits; // only the transport thread touches it
    std::thread m_thread;
};

} // namespace tessivar::crash
