/*
 * Hands envelopes from callers to one worker thread, which posts them with libcurl and falls back
 * on the spool when a post fails. send() and send_spooled() fill two queues under m_mutex; run()
 * takes one job at a time, releases the lock for deliver() and post(), then acts on the Outcome.
 * m_in_flight tells who deals with a failed body: the worker spools it only while the pointer is
 * still its own, so each body is spooled once. shutdown() has to join the worker before it spools
 * the rest.
 */
#include "crash/Transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>

namespace tessivar::crash {

static void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Transport::Transport(Options options) : m_options(std::move(options)) {
    ensure_curl();
    m_thread = std::thread([this] { run(); });
}

Transport::~Transport() {
    shutdown(std::chrono::milliseconds(0));
}

void Transport::send(Envelope envelope) {
    std::unique_lock lock(m_mutex);
    // The job being sent has left m_fresh, so with a capacity of 64 it takes 64 waiting envelopes
    // before the next goes to disk. The lock is dropped first so that the disk write holds up
    // neither the worker nor other senders.
    if (m_stopping || m_fresh.size() >= m_options.queue_capacity) {
        lock.unlock();
        spool(envelope.serialize());
        return;
    }
    m_fresh.push_back(Job{std::move(envelope), std::nullopt});
    m_wake.notify_one();
}

void Transport::send_spooled() {
    if (!m_options.spool)
        return;
    auto files = m_options.spool->pending();
    std::lock_guard lock(m_mutex);
    for (auto& file : files)
        m_spooled.push_back(Job{std::nullopt, std::move(file)});
    m_wake.notify_one();
}

bool Transport::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // Spooled files are not waited for. run() pops a fresh job and sets m_in_flight under one
    // lock, so no job can slip between the two tests.
    return m_idle.wait_for(lock, timeout, [this] { return m_fresh.empty() && !m_in_flight; });
}

void Transport::spool_fresh_locked() {
    if (m_in_flight)
        spool(*m_in_flight);
    for (auto& job : m_fresh) {
        if (job.envelope)
            spool(job.envelope->serialize());
    }
    m_fresh.clear();
}

bool Transport::flush_or_spool(std::chrono::milliseconds timeout) {
    if (flush(timeout))
        return true;
    std::lock_guard lock(m_mutex);
    spool_fresh_locked();
    // The body in flight is now on disk; should it still arrive, the server keeps
    // one copy per event id.
    m_in_flight.reset();
    return false;
}

void Transport::shutdown(std::chrono::milliseconds timeout) {
    if (!m_thread.joinable())
        return;
    flush(timeout);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Makes on_progress() abort a running transfer, so that join() need not wait for the
        // request time-out. The post then counts as Failed and run() puts the body back for the
        // spooling below.
        m_cancel = true;
        m_wake.notify_all();
    }
    m_thread.join();
    std::lock_guard lock(m_mutex);
    spool_fresh_locked();
}

void Transport::spool(const Bytes& body) {
    if (!m_options.spool)
        return;
    auto stored = m_options.spool->store(body);
    if (stored.is_error())
        std::fprintf(stderr, "%s\n", stored.error().message().c_str());
}

void Transport::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_fresh.empty() || !m_spooled.empty(); });
        if (m_stopping)
            break;
        auto& queue = m_fresh.empty() ? m_spooled : m_fresh;
        Job job = std::move(queue.front());
        queue.pop_front();
        std::shared_ptr<const Bytes> body;
        if (job.envelope) {
            // Serialized before deliver() moves the envelope out and strips limited items, so what
            // is spooled after a failure is the full envelope.
            body = std::make_shared<const Bytes>(job.envelope->serialize());
            m_in_flight = body;
        }
        lock.unlock();

        auto outcome = deliver(job);

        lock.lock();
        // Compares pointers, not bytes. For a fresh job, false means flush_or_spool() spooled this
        // body and cleared the field while the lock was released.
        bool still_ours = body && m_in_flight == body;
        if (still_ours)
            m_in_flight.reset();
        if (outcome == Outcome::Failed && still_ours && !m_stopping) {
            lock.unlock();
            spool(*body);
            lock.lock();
        } else if (outcome == Outcome::Failed && still_ours) {
            // Stopping: the body is spooled once, by the stopping thread.
            m_in_flight = body;
        }
        // A failed file stays on disk but is not queued again here. The spool cannot be null when
        // job.file is set, since send_spooled() returns early without one.
        if (outcome != Outcome::Failed && job.file)
            m_options.spool->remove(*job.file);
        m_idle.notify_all();
    }
}

Transport::Outcome Transport::deliver(Job& job) {
    Envelope envelope;
    if (job.envelope) {
        envelope = std::move(*job.envelope);
    } else {
        auto bytes = m_options.spool->read(*job.file);
        auto parsed = bytes ? Envelope::parse(*bytes) : ErrorOr<Envelope>(Error("unreadable"));
        // A file that is no envelope will never become one: drop it.
        if (parsed.is_error())
            return Outcome::Dropped;
        envelope = parsed.release_value();
    }
    auto now = RateLimits::Clock::now();
    auto& items = envelope.items();
    // An envelope can lose some items to a limit and still go out with the rest. One left empty is
    // dropped unsent, and its spool file, if it has one, goes with it.
    items.erase(
        std::remove_if(items.begin(), items.end(),
                       [&](const Envelope::Item& item) { return m_limits.is_limited(item.category(), now); }),
        items.end());
    if (items.empty())
        return Outcome::Dropped;
    return post(envelope.serialize());
}

namespace {
struct Response {
    std::optional<std::string> rate_limits;
    std::optional<std::string> retry_after;
};
} // namespace

// libcurl calls this once per header line, which is not null-terminated. "Retry-After: 60" is
// stored as "60" after its name is lower-cased, while a status line such as "HTTP/1.1 200 OK" has
// no colon and is passed over. A return value other than size * count would make libcurl abort the
// transfer.
static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    std::string_view line(data, size * count);
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return size * count;
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    if (name == "x-sentry-rate-limits")
        response->rate_limits = std::string(value);
    else if (name == "retry-after")
        response->retry_after = std::string(value);
    return size * count;
}

static std::size_t on_body(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

Transport::Outcome Transport::post(const Bytes& body) {
    CURL* curl = curl_easy_init();
    if (!curl)
        return Outcome::Failed;
    auto url = m_options.dsn.envelope_url();
    auto auth = "X-Sentry-Auth: " + m_options.dsn.auth_header(m_options.user_agent);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
    headers = curl_slist_append(headers, auth.c_str());
    // No "100 Continue" round trip before a minidump.
    headers = curl_slist_append(headers, "Expect:");

    Response response;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_options.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(m_options.request_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_options.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the bytes, so body has to outlive the transfer.
    // The size is set separately because the bytes may include zeros.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    // Progress callbacks are off by default, and on_progress() is what lets m_cancel end a
    // transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_cancel);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    // No answer (no network, a captive portal's certificate): try again next start.
    if (code != CURLE_OK)
        return Outcome::Failed;
    // Done before the status is judged, so that a 200 carrying limits also holds back later
    // envelopes.
    m_limits.update(status, response.rate_limits, response.retry_after, RateLimits::Clock::now());
    if (status >= 200 && status < 300)
        return Outcome::Sent;
    if (status >= 500 || status == 408)
        return Outcome::Failed;
    // 429 and every other refusal: the server does not want this envelope.
    return Outcome::Dropped;
}

} // namespace tessivar::crash
