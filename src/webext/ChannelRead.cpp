#include "webext/ChannelRead.h"

#include "shell/FileChannelProtocol.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace tessivar::webext {

// Files from this size on are read by several threads, which also share the page faults.
static constexpr std::uint64_t parallel_read_from = 32 * 1024 * 1024;
static constexpr unsigned read_threads = 4;

namespace {

// The bytes go straight into the page's own Uint8Array. JavaScriptCore allocates
// array buffers in a cage of its own; one made over outside memory would have to
// switch that cage off, which the web process forbids (it stops with a fatal error).
struct ReadJob {
    int fd;              // the call's, which outlives the job
    std::uint64_t size;  // what the program saw when it opened the file
    std::uint8_t* bytes; // the page's array, kept alive by the call
    std::string error;

    void run();
};

} // namespace

// Fills [from, to) of the array; the reason when that fails or the file is shorter.
static std::string read_range(const ReadJob& job, std::uint64_t from, std::uint64_t to) {
    auto got = pread_fully(job.fd, {job.bytes + from, static_cast<std::size_t>(to - from)}, from);
    if (got.is_error())
        return std::strerror(got.error().code());
    if (got.value() != to - from)
        return "the file changed while it was read";
    return {};
}

void ReadJob::run() {
    const unsigned threads = size >= parallel_read_from ? read_threads : 1;
    std::vector<std::string> errors(threads);
    {
        // Joined on the way out, also when starting one of them fails.
        std::vector<std::jthread> helpers;
        auto part = [&](unsigned index) {
            errors[index] = read_range(*this, size * index / threads, size * (index + 1) / threads);
        };
        for (unsigned i = 1; i < threads; ++i)
            helpers.emplace_back(part, i);
        part(0);
    }
    for (const auto& reason : errors) {
        if (!reason.empty()) {
            error = reason;
            return;
        }
    }
    // Nothing may follow the size the program saw, or the file grew meanwhile.
    std::uint8_t probe = 0;
    auto more = pread_fully(fd, {&probe, 1}, size);
    if (more.is_error() || more.value() != 0)
        error = "the file changed while it was read";
}

static void read_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<ReadJob*>(data);
    try {
        job->run();
    } catch (const std::exception& error) {
        job->error = std::string("the file could not be read: ") + error.what();
    } catch (...) {
        job->error = "the file could not be read";
    }
    g_task_return_boolean(task, job->error.empty());
}

static void on_read(GObject*, GAsyncResult* result, gpointer data) {
    auto call = taken<PageCall>(data);
    guarded("a read", [&] {
        auto* job = static_cast<ReadJob*>(g_task_get_task_data(G_TASK(result)));
        if (!g_task_propagate_boolean(G_TASK(result), nullptr)) {
            call->fail(job->error, false);
            return;
        }
        call->resolve(call->data.get());
    });
}

// A large array is mostly memory not touched yet: in large pages its first
// writes fault a few hundred times instead of once for every 4 KiB. A hint only.
static void ask_for_large_pages(std::uint8_t* bytes, std::uint64_t size) {
    constexpr std::uintptr_t large_page = 2 * 1024 * 1024;
    const auto from = (reinterpret_cast<std::uintptr_t>(bytes) + large_page - 1) & ~(large_page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(large_page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

static void on_read_opened(std::unique_ptr<PageCall> call, WebKitUserMessage* reply, const char* error) {
    if (!reply || !call->take_opened(reply)) {
        call->fail(error ? error : "the program answered in an unexpected form", true);
        return;
    }
    auto array = GObjectPtr<JSCValue>::adopt(
        jsc_value_new_typed_array(call->context(), JSC_TYPED_ARRAY_UINT8, call->size));
    gsize length = 0;
    auto* bytes =
        array ? static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(array.get(), &length)) : nullptr;
    if (!array || length != call->size || (!bytes && call->size != 0)) {
        call->fail("not enough memory for the file", false);
        return;
    }
    // Held by the call until it is answered; nothing else has the array before then.
    call->data = std::move(array);
    ask_for_large_pages(bytes, call->size);
    auto job = std::make_unique<ReadJob>(ReadJob{call->file.fd(), call->size, bytes, {}});
    g_autoptr(GTask) task = g_task_new(nullptr, nullptr, on_read, handed(std::move(call)));
    g_task_set_task_data(task, handed(std::move(job)), [](gpointer data) { taken<ReadJob>(data); });
    g_task_run_in_thread(task, read_in_thread);
}

void channel_read(std::unique_ptr<PageCall> call) {
    GVariant* parameters = g_variant_new("(sst)", call->command().c_str(), call->args().c_str(), guint64{0});
    send_to_program(std::move(call), file_channel::open_message, parameters, on_read_opened);
}

} // namespace tessivar::webext
