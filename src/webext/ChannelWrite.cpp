#include "webext/ChannelWrite.h"

#include "shell/FileChannelProtocol.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tessivar::webext {

// A write's buffers, and the bytes copied out of the page into one of them; at
// most two are filled per main-loop turn, so the page stays responsive while a
// large file goes out.
static constexpr int write_buffers = 4;
static constexpr std::size_t write_slice = 16 * 1024 * 1024;
static constexpr int slices_per_turn = 2;
// How long the buffers of a write are kept for the next one.
static constexpr guint keep_buffers_seconds = 10;

using Buffer = std::unique_ptr<std::uint8_t[]>;

// Buffers of writes that ended, kept a little while (main loop only). Memory
// never touched costs a page fault for every 4 KiB, far more in a virtual
// machine, and a page that writes one large file often writes another.
static std::array<Buffer, write_buffers> g_spare_buffers;
static std::size_t g_spare_count = 0;
static guint g_spare_release = 0;

static Buffer take_buffer() {
    if (g_spare_count == 0)
        return Buffer(new std::uint8_t[write_slice]);
    return std::move(g_spare_buffers[--g_spare_count]);
}

static void give_back(Buffer buffer) {
    if (!buffer || g_spare_count == g_spare_buffers.size())
        return;
    g_spare_buffers[g_spare_count++] = std::move(buffer);
    if (g_spare_release)
        g_source_remove(g_spare_release);
    g_spare_release = g_timeout_add_seconds(
        keep_buffers_seconds,
        [](gpointer) -> gboolean {
            for (auto& spare : g_spare_buffers)
                spare.reset();
            g_spare_count = 0;
            g_spare_release = 0;
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

namespace {

// A write in progress. The page's bytes are copied, a slice at a time on the main
// loop, into buffers of the extension's own, and a thread writes the filled ones
// while the others are filled: the disk may make a writer wait, but never the
// page. The writer takes every buffer filled so far at once, so that a hand-over
// between the threads, slow on a busy machine, is paid per batch and not per
// slice. Copying on the main loop only also means the page's array is never
// touched while it may run. Shared by the steps on the main loop and the writer
// at work, which keeps it, and so its buffers, until the writer is done.
struct Write {
    explicit Write(std::unique_ptr<PageCall> page_call) : call(std::move(page_call)) {
        filled.reserve(write_buffers);
    }
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;
    ~Write() {
        for (auto& buffer : buffers)
            give_back(std::move(buffer));
    }

    std::unique_ptr<PageCall> call; // the page's, until the write ends
    Buffer buffers[write_buffers];
    std::uint64_t offsets[write_buffers]{};
    std::size_t lengths[write_buffers]{};
    bool busy[write_buffers]{}; // filled, or with the writer
    std::vector<int> filled;    // filled and not yet with the writer, in file order
    bool writing{false};
    std::uint64_t copied{0};
    std::string error;
};

// The buffers one run of the writer puts in the file, in order.
struct SliceJob {
    struct Piece {
        int index;
        const std::uint8_t* bytes;
        std::uint64_t offset;
        std::size_t length;
    };
    int fd; // the call's, kept open by the write
    std::vector<Piece> pieces;
    std::string error;

    void run();
};

} // namespace

void SliceJob::run() {
    for (const auto& piece : pieces) {
        auto written = pwrite_fully(fd, {piece.bytes, piece.length}, piece.offset);
        if (written.is_error()) {
            error = std::string("cannot write: ") + std::strerror(written.error().code());
            return;
        }
        // The program flushes the file to disk before it replaces the target; starting
        // each slice on its way now leaves that flush only the tail to wait for. A hint:
        // when it fails, the flush does it all.
        ::sync_file_range(fd, static_cast<off_t>(piece.offset), static_cast<off_t>(piece.length),
                          SYNC_FILE_RANGE_WRITE);
    }
}

static void on_finished(std::unique_ptr<PageCall> call, WebKitUserMessage* reply, const char* error) {
    if (!reply || g_strcmp0(webkit_user_message_get_name(reply), file_channel::done_reply) != 0) {
        call->fail(error ? error : "the program answered in an unexpected form", false);
        return;
    }
    call->resolve();
}

// The page was told already; the program's answer to an abandon changes nothing.
static void on_abandoned(std::unique_ptr<PageCall>, WebKitUserMessage*, const char*) {}

// Ends a write: commits it, or abandons it and rejects the page's call with its error.
static void finish(Write& write) {
    auto call = std::move(write.call);
    // The program writes the file to disk from a descriptor of its own.
    call->file = {};
    const bool failed = !write.error.empty();
    if (failed)
        call->fail(write.error, false);
    GVariant* parameters =
        g_variant_new("(sss)", call->command().c_str(), call->args().c_str(), call->token.c_str());
    send_to_program(std::move(call), failed ? file_channel::abandon_message : file_channel::commit_message,
                    parameters, failed ? on_abandoned : on_finished);
}

static void step(std::shared_ptr<Write> write);

static void write_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<SliceJob*>(data);
    try {
        job->run();
    } catch (...) {
        job->error = "cannot write";
    }
    g_task_return_boolean(task, job->error.empty());
}

static void on_slice_written(GObject*, GAsyncResult* result, gpointer data) {
    auto kept = taken<std::shared_ptr<Write>>(data);
    guarded("a write", [&] {
        auto* job = static_cast<SliceJob*>(g_task_get_task_data(G_TASK(result)));
        Write& write = **kept;
        if (!job->error.empty() && write.error.empty())
            write.error = job->error;
        for (const auto& piece : job->pieces)
            write.busy[piece.index] = false;
        write.writing = false;
        step(std::move(*kept));
    });
}

// Hands every filled buffer to the writer.
static void start_writer(const std::shared_ptr<Write>& write) {
    auto job = std::make_unique<SliceJob>(SliceJob{write->call->file.fd(), {}, {}});
    for (int index : write->filled)
        job->pieces.push_back(
            {index, write->buffers[index].get(), write->offsets[index], write->lengths[index]});
    auto kept = std::make_unique<std::shared_ptr<Write>>(write);
    write->filled.clear();
    write->writing = true;
    g_autoptr(GTask) task = g_task_new(nullptr, nullptr, on_slice_written, handed(std::move(kept)));
    g_task_set_task_data(task, handed(std::move(job)), [](gpointer data) { taken<SliceJob>(data); });
    g_task_run_in_thread(task, write_in_thread);
}

// Copies the next slice of the page's bytes into buffer `index`.
static bool copy_slice(Write& write, int index) {
    const PageCall& call = *write.call;
    // Asked afresh each time: the page may have let go of its array meanwhile.
    gsize size = jsc_value_typed_array_get_size(call.data.get());
    auto* bytes = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(call.data.get(), nullptr));
    if (size != call.size || (!bytes && size != 0)) {
        write.error = "the data changed while it was written";
        return false;
    }
    auto& buffer = write.buffers[index];
    if (!buffer)
        buffer = take_buffer();
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(write_slice, call.size - write.copied));
    std::memcpy(buffer.get(), bytes + write.copied, length);
    write.offsets[index] = write.copied;
    write.lengths[index] = length;
    write.copied += length;
    return true;
}

// Moves the write on as far as it can go now: hands the filled buffers to an idle
// writer, fills free ones, and ends the write once nothing is left or something failed.
static void step(std::shared_ptr<Write> write) {
    Write& w = *write;
    int copies = 0;
    for (;;) {
        if (!w.writing && !w.filled.empty() && w.error.empty()) {
            start_writer(write);
            continue;
        }
        const int free =
            static_cast<int>(std::find(std::begin(w.busy), std::end(w.busy), false) - std::begin(w.busy));
        if (free < write_buffers && copies < slices_per_turn && w.error.empty() && w.copied < w.call->size &&
            copy_slice(w, free)) {
            ++copies;
            w.busy[free] = true;
            w.filled.push_back(free);
            continue;
        }
        break;
    }
    // A writer at work keeps the write and takes the next step when it is done.
    if (w.writing)
        return;
    if (!w.error.empty() || (w.copied == w.call->size && w.filled.empty()))
        finish(w);
}

static void on_write_opened(std::unique_ptr<PageCall> call, WebKitUserMessage* reply, const char* error) {
    if (!reply || !call->take_opened(reply)) {
        call->fail(error ? error : "the program answered in an unexpected form", true);
        return;
    }
    step(std::make_shared<Write>(std::move(call)));
}

void channel_write(std::unique_ptr<PageCall> call, JSCValue* data) {
    if (!jsc_value_is_typed_array(data) || jsc_value_typed_array_get_type(data) != JSC_TYPED_ARRAY_UINT8) {
        call->fail("the data to write must be a Uint8Array", true);
        return;
    }
    call->data = GObjectPtr<JSCValue>::ref(data);
    call->size = jsc_value_typed_array_get_size(data);
    GVariant* parameters = g_variant_new("(sst)", call->command().c_str(), call->args().c_str(),
                                         static_cast<guint64>(call->size));
    send_to_program(std::move(call), file_channel::open_message, parameters, on_write_opened);
}

} // namespace tessivar::webext
