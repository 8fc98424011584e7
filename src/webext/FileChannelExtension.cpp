// The page's end of the file channel, loaded by WebKit into the web process.
//
// The custom-scheme transport hands a response to the page in small pieces, one
// main-loop turn each, which makes large files slow. Here the program, after its
// usual access check, hands over an opened file instead, and the bytes go
// straight between that descriptor and the page's memory. This module decides
// nothing about access: it can only ask the program, which answers for the app's
// own page in window "main" only, and only for whole-file reads and writes.
//
// On the app's main frame the page finds `__TESSIVAR_FILES__` with
//   read(args, resolve(bytes), reject(message, fallBack))
//   write(args, bytes, resolve(), reject(message, fallBack))
// where `args` is the JSON argument object of plugin:fs|read_file or
// plugin:fs|write_file. `fallBack` is true when nothing was read or written yet,
// so the page may take its ordinary path instead (which then reports any refusal).

#include "shell/FileChannelProtocol.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit/webkit-web-process-extension.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace tessivar;

WebKitWebProcessExtension* g_extension = nullptr;
std::string g_app_origin;

// A write's buffers, and the bytes copied out of the page into one of them; at
// most two are filled per main-loop turn, so the page stays responsive while a
// large file goes out.
constexpr int write_buffers = 4;
constexpr std::size_t write_slice = 16 * 1024 * 1024;
constexpr int slices_per_turn = 2;
// How long the buffers of a write are kept for the next one.
constexpr guint keep_buffers_seconds = 10;
// Files from this size on are read by several threads, which also share the page faults.
constexpr std::uint64_t parallel_read_from = 32 * 1024 * 1024;
constexpr unsigned read_threads = 4;

bool is_app_page(const char* uri) {
    if (!uri || g_app_origin.empty())
        return false;
    std::string_view text(uri);
    return text == g_app_origin || text.starts_with(g_app_origin + "/");
}

using Buffer = std::unique_ptr<std::uint8_t[]>;

// Buffers of writes that ended, kept a little while (main loop only). Memory
// never touched costs a page fault for every 4 KiB, far more in a virtual
// machine, and a page that writes one large file often writes another.
std::vector<Buffer> g_spare_buffers;
guint g_spare_release = 0;

Buffer take_buffer() {
    if (g_spare_buffers.empty())
        return Buffer(new std::uint8_t[write_slice]);
    Buffer buffer = std::move(g_spare_buffers.back());
    g_spare_buffers.pop_back();
    return buffer;
}

void give_back(Buffer buffer) {
    if (!buffer || g_spare_buffers.size() >= write_buffers)
        return;
    g_spare_buffers.push_back(std::move(buffer));
    if (g_spare_release)
        g_source_remove(g_spare_release);
    g_spare_release = g_timeout_add_seconds(
        keep_buffers_seconds,
        [](gpointer) -> gboolean {
            g_spare_buffers.clear();
            g_spare_release = 0;
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

// A write in progress. The page's bytes are copied, a slice at a time on the main
// loop, into buffers of the extension's own, and a thread writes the filled ones
// while the others are filled: the disk may make a writer wait, but never the
// page. The writer takes every buffer filled so far at once, so that a hand-over
// between the threads, slow on a busy machine, is paid per batch and not per
// slice. Copying on the main loop only also means the page's array is never
// touched while it may run.
struct WriteSlices {
    WriteSlices() = default;
    WriteSlices(const WriteSlices&) = delete;
    WriteSlices& operator=(const WriteSlices&) = delete;
    ~WriteSlices() {
        for (auto& buffer : buffers)
            give_back(std::move(buffer));
    }

    Buffer buffers[write_buffers];
    std::uint64_t offsets[write_buffers]{};
    std::size_t lengths[write_buffers]{};
    bool busy[write_buffers]{}; // filled, or with the writer
    std::vector<int> filled;    // filled and not yet with the writer, in file order
    bool writing{false};
    std::uint64_t copied{0};
    std::string error;
};

// One call from the page: its callbacks, kept alive until it is answered.
struct PageCall {
    guint64 page_id{0};
    std::string command;
    std::string args;
    JSCValue* resolve{nullptr};
    JSCValue* reject{nullptr};
    JSCValue* data{nullptr}; // the Uint8Array written, or the one being read into
    int fd{-1};
    std::uint64_t size{0};
    std::string token;
    std::unique_ptr<WriteSlices> slices;

    PageCall(guint64 id, const char* command_key, const char* arguments, JSCValue* on_resolve,
             JSCValue* on_reject)
        : page_id(id), command(command_key), args(arguments ? arguments : ""),
          resolve(JSC_VALUE(g_object_ref(on_resolve))), reject(JSC_VALUE(g_object_ref(on_reject))) {}
    ~PageCall() {
        g_object_unref(resolve);
        g_object_unref(reject);
        if (data)
            g_object_unref(data);
        if (fd >= 0)
            ::close(fd);
    }
    PageCall(const PageCall&) = delete;
    PageCall& operator=(const PageCall&) = delete;

    void fail(const std::string& message, bool fall_back) {
        g_autoptr(JSCValue) result = jsc_value_function_call(reject, G_TYPE_STRING, message.c_str(),
                                                             G_TYPE_BOOLEAN, fall_back, G_TYPE_NONE);
    }
};

WebKitWebPage* page_of(const PageCall& call) {
    return g_extension ? webkit_web_process_extension_get_page(g_extension, call.page_id) : nullptr;
}

// Sends a message for `call`; `on_reply` gets the reply, or nullptr and the error.
using ReplyHandler = void (*)(PageCall*, WebKitUserMessage*, const char*);

struct Pending {
    PageCall* call;
    ReplyHandler on_reply;
};

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(WebKitUserMessage) reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    PageCall* call = pending->call;
    ReplyHandler handler = pending->on_reply;
    delete pending;
    if (!reply) {
        handler(call, nullptr, error ? error->message : "the program did not answer");
        return;
    }
    if (g_strcmp0(webkit_user_message_get_name(reply), file_channel::refused_reply) == 0) {
        const char* message = nullptr;
        GVariant* parameters = webkit_user_message_get_parameters(reply);
        if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")))
            g_variant_get(parameters, "(&s)", &message);
        handler(call, nullptr, message ? message : "refused");
        return;
    }
    handler(call, reply, nullptr);
}

bool send(PageCall* call, WebKitUserMessage* message, ReplyHandler on_reply) {
    WebKitWebPage* page = page_of(*call);
    // Asked again on every message: a page that no longer shows the app speaks for nobody.
    if (!page || !is_app_page(webkit_web_page_get_uri(page))) {
        g_object_ref_sink(message);
        g_object_unref(message);
        return false;
    }
    webkit_web_page_send_message_to_view(page, message, nullptr, on_sent, new Pending{call, on_reply});
    return true;
}

// The descriptor and size of an "opened" reply; false when the reply is not one.
bool take_opened(PageCall* call, WebKitUserMessage* reply) {
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    if (g_strcmp0(webkit_user_message_get_name(reply), file_channel::opened_reply) != 0 || !parameters ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ts)")) || !fds ||
        g_unix_fd_list_get_length(fds) != 1)
        return false;
    guint64 size = 0;
    const char* token = nullptr;
    g_variant_get(parameters, "(t&s)", &size, &token);
    call->fd = g_unix_fd_list_get(fds, 0, nullptr);
    call->size = size;
    call->token = token;
    return call->fd >= 0;
}

// ---- reading ----

// The bytes go straight into the page's own Uint8Array. JavaScriptCore allocates
// array buffers in a cage of its own; one made over outside memory would have to
// switch that cage off, which the web process forbids (it stops with a fatal error).
struct ReadJob {
    int fd;
    std::uint64_t size;
    std::uint8_t* bytes; // the page's array, kept alive by the call
    std::string error;
};

// Fills [from, to) of the buffer; false with errno kept on a failure, or when the file is shorter.
bool read_range(int fd, std::uint8_t* bytes, std::uint64_t from, std::uint64_t to, std::string& error) {
    while (from < to) {
        ssize_t got =
            ::pread(fd, bytes + from, std::min<std::uint64_t>(to - from, 1u << 30), static_cast<off_t>(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            error = "the file changed while it was read";
            return false;
        }
        from += static_cast<std::uint64_t>(got);
    }
    return true;
}

void read_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<ReadJob*>(data);
    unsigned threads = job->size >= parallel_read_from ? read_threads : 1;
    std::vector<std::string> errors(threads);
    std::atomic<bool> ok{true};
    auto part = [&](unsigned index) {
        std::uint64_t from = job->size * index / threads;
        std::uint64_t to = job->size * (index + 1) / threads;
        if (!read_range(job->fd, job->bytes, from, to, errors[index]))
            ok = false;
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back(part, i);
    part(0);
    for (auto& helper : helpers)
        helper.join();
    // Nothing may follow the size the program saw, or the file grew meanwhile.
    std::uint8_t probe = 0;
    if (ok && ::pread(job->fd, &probe, 1, static_cast<off_t>(job->size)) != 0) {
        ok = false;
        errors[0] = "the file changed while it was read";
    }
    if (!ok) {
        for (const auto& error : errors) {
            if (!error.empty()) {
                job->error = error;
                break;
            }
        }
    }
    g_task_return_boolean(task, ok.load());
}

// A large array is mostly memory not touched yet: in large pages its first
// writes fault a few hundred times instead of once for every 4 KiB. A hint only.
void ask_for_large_pages(std::uint8_t* bytes, std::uint64_t size) {
    constexpr std::uintptr_t large_page = 2 * 1024 * 1024;
    const auto from = (reinterpret_cast<std::uintptr_t>(bytes) + large_page - 1) & ~(large_page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(large_page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void on_read(GObject*, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<PageCall*>(data);
    auto* job = static_cast<ReadJob*>(g_task_get_task_data(G_TASK(result)));
    if (!g_task_propagate_boolean(G_TASK(result), nullptr)) {
        call->fail(job->error, false);
        delete call;
        return;
    }
    g_autoptr(JSCValue) ignored =
        jsc_value_function_call(call->resolve, JSC_TYPE_VALUE, call->data, G_TYPE_NONE);
    delete call;
}

void free_read_job(gpointer data) {
    delete static_cast<ReadJob*>(data);
}

void on_read_opened(PageCall* call, WebKitUserMessage* reply, const char* error) {
    if (!reply || !take_opened(call, reply)) {
        call->fail(error ? error : "the program answered in an unexpected form", true);
        delete call;
        return;
    }
    JSCContext* context = jsc_value_get_context(call->resolve);
    JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, call->size);
    gsize length = 0;
    auto* bytes =
        array ? static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(array, &length)) : nullptr;
    if (!array || length != call->size || (!bytes && call->size != 0)) {
        if (array)
            g_object_unref(array);
        call->fail("not enough memory for the file", false);
        delete call;
        return;
    }
    // Held by the call until it is answered; nothing else has the array before then.
    call->data = array;
    ask_for_large_pages(bytes, call->size);
    auto* job = new ReadJob{call->fd, call->size, bytes, {}};
    g_autoptr(GTask) task = g_task_new(nullptr, nullptr, on_read, call);
    g_task_set_task_data(task, job, free_read_job);
    g_task_run_in_thread(task, read_in_thread);
}

void js_read(const char* args, JSCValue* resolve, JSCValue* reject, gpointer data) {
    auto* call =
        new PageCall(*static_cast<guint64*>(data), file_channel::read_command, args, resolve, reject);
    auto* message = webkit_user_message_new(
        file_channel::open_message, g_variant_new("(sst)", call->command.c_str(), call->args.c_str(), 0));
    if (!send(call, message, on_read_opened)) {
        call->fail("the page is gone", true);
        delete call;
    }
}

// ---- writing ----

void on_finished(PageCall* call, WebKitUserMessage* reply, const char* error) {
    if (!reply || g_strcmp0(webkit_user_message_get_name(reply), file_channel::done_reply) != 0) {
        call->fail(error ? error : "the program answered in an unexpected form", false);
    } else {
        g_autoptr(JSCValue) ignored = jsc_value_function_call(call->resolve, G_TYPE_NONE);
    }
    delete call;
}

void on_abandoned(PageCall* call, WebKitUserMessage*, const char*) {
    delete call;
}

// Ends a write: commits it, or abandons it and rejects the page's call with `error`.
void finish_write(PageCall* call, const char* error) {
    if (call->fd >= 0)
        ::close(std::exchange(call->fd, -1));
    const char* name = error ? file_channel::abandon_message : file_channel::commit_message;
    auto* message = webkit_user_message_new(
        name, g_variant_new("(sss)", call->command.c_str(), call->args.c_str(), call->token.c_str()));
    if (error) {
        call->fail(error, false);
        if (!send(call, message, on_abandoned))
            delete call;
        return;
    }
    if (!send(call, message, on_finished)) {
        call->fail("the page is gone", false);
        delete call;
    }
}

void write_step(PageCall* call);

struct SliceJob {
    struct Piece {
        int index;
        const std::uint8_t* bytes;
        std::uint64_t offset;
        std::size_t length;
    };
    int fd;
    std::vector<Piece> pieces;
    std::string error;
};

void write_slice_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<SliceJob*>(data);
    for (const auto& piece : job->pieces) {
        std::size_t done = 0;
        while (done < piece.length) {
            ssize_t written = ::pwrite(job->fd, piece.bytes + done, piece.length - done,
                                       static_cast<off_t>(piece.offset + done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                job->error = std::string("cannot write: ") + std::strerror(written < 0 ? errno : EIO);
                break;
            }
            done += static_cast<std::size_t>(written);
        }
        if (!job->error.empty())
            break;
        // The program flushes the file to disk before it replaces the target; starting
        // each slice on its way now leaves that flush only the tail to wait for. A hint:
        // when it fails, the flush does it all.
        ::sync_file_range(job->fd, static_cast<off_t>(piece.offset), static_cast<off_t>(piece.length),
                          SYNC_FILE_RANGE_WRITE);
    }
    g_task_return_boolean(task, job->error.empty());
}

void on_slice_written(GObject*, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<PageCall*>(data);
    auto* job = static_cast<SliceJob*>(g_task_get_task_data(G_TASK(result)));
    WriteSlices& slices = *call->slices;
    if (!job->error.empty() && slices.error.empty())
        slices.error = job->error;
    for (const auto& piece : job->pieces)
        slices.busy[piece.index] = false;
    slices.writing = false;
    write_step(call);
}

void free_slice_job(gpointer data) {
    delete static_cast<SliceJob*>(data);
}

// Hands every filled buffer to the writer.
void start_writer(PageCall* call) {
    WriteSlices& slices = *call->slices;
    auto* job = new SliceJob{call->fd, {}, {}};
    for (int index : slices.filled)
        job->pieces.push_back(
            {index, slices.buffers[index].get(), slices.offsets[index], slices.lengths[index]});
    slices.filled.clear();
    slices.writing = true;
    g_autoptr(GTask) task = g_task_new(nullptr, nullptr, on_slice_written, call);
    g_task_set_task_data(task, job, free_slice_job);
    g_task_run_in_thread(task, write_slice_in_thread);
}

// Copies the next slice of the page's bytes into buffer `index`.
bool copy_slice(PageCall* call, int index) {
    WriteSlices& slices = *call->slices;
    // Asked afresh each time: the page may have let go of its array meanwhile.
    gsize size = jsc_value_typed_array_get_size(call->data);
    auto* bytes = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(call->data, nullptr));
    if (size != call->size || (!bytes && size != 0)) {
        slices.error = "the data changed while it was written";
        return false;
    }
    auto& buffer = slices.buffers[index];
    if (!buffer)
        buffer = take_buffer();
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(write_slice, call->size - slices.copied));
    std::memcpy(buffer.get(), bytes + slices.copied, length);
    slices.offsets[index] = slices.copied;
    slices.lengths[index] = length;
    slices.copied += length;
    return true;
}

// Moves the write on as far as it can go now: hands the filled buffers to an idle
// writer, fills free ones, and ends the write once nothing is left or something failed.
void write_step(PageCall* call) {
    WriteSlices& slices = *call->slices;
    int copies = 0;
    for (;;) {
        if (!slices.writing && !slices.filled.empty() && slices.error.empty()) {
            start_writer(call);
            continue;
        }
        const int free = static_cast<int>(std::find(std::begin(slices.busy), std::end(slices.busy), false) -
                                          std::begin(slices.busy));
        if (free < write_buffers && copies < slices_per_turn && slices.error.empty() &&
            slices.copied < call->size && copy_slice(call, free)) {
            ++copies;
            slices.busy[free] = true;
            slices.filled.push_back(free);
            continue;
        }
        break;
    }
    if (slices.writing)
        return;
    if (!slices.error.empty()) {
        std::string error = slices.error;
        finish_write(call, error.c_str());
    } else if (slices.copied == call->size && slices.filled.empty()) {
        finish_write(call, nullptr);
    }
}

void on_write_opened(PageCall* call, WebKitUserMessage* reply, const char* error) {
    if (!reply || !take_opened(call, reply)) {
        call->fail(error ? error : "the program answered in an unexpected form", true);
        delete call;
        return;
    }
    call->slices = std::make_unique<WriteSlices>();
    write_step(call);
}

void js_write(const char* args, JSCValue* data, JSCValue* resolve, JSCValue* reject, gpointer user_data) {
    auto* call =
        new PageCall(*static_cast<guint64*>(user_data), file_channel::write_command, args, resolve, reject);
    if (!jsc_value_is_typed_array(data) || jsc_value_typed_array_get_type(data) != JSC_TYPED_ARRAY_UINT8) {
        call->fail("the data to write must be a Uint8Array", true);
        delete call;
        return;
    }
    call->data = JSC_VALUE(g_object_ref(data));
    call->size = jsc_value_typed_array_get_size(data);
    auto* message =
        webkit_user_message_new(file_channel::open_message, g_variant_new("(sst)", call->command.c_str(),
                                                                          call->args.c_str(), call->size));
    if (!send(call, message, on_write_opened)) {
        call->fail("the page is gone", true);
        delete call;
    }
}

// ---- set-up ----

void free_page_id(gpointer data) {
    delete static_cast<guint64*>(data);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    // The app's own top document only: frames, and any other document the top
    // frame might show, never see the channel. By now the frame has the address
    // of the document being set up.
    if (!webkit_frame_is_main_frame(frame) || !is_app_page(webkit_frame_get_uri(frame)))
        return;
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    const guint64 id = webkit_web_page_get_id(page);
    g_autoptr(JSCValue) channel = jsc_value_new_object(context, nullptr, nullptr);
    g_autoptr(JSCValue) read =
        jsc_value_new_function(context, "read", G_CALLBACK(js_read), new guint64(id), free_page_id,
                               G_TYPE_NONE, 3, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    g_autoptr(JSCValue) write =
        jsc_value_new_function(context, "write", G_CALLBACK(js_write), new guint64(id), free_page_id,
                               G_TYPE_NONE, 4, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    jsc_value_object_set_property(channel, "read", read);
    jsc_value_object_set_property(channel, "write", write);
    jsc_context_set_value(context, file_channel::page_global, channel);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* extension,
                                                       const GVariant* user_data) {
    auto* data = const_cast<GVariant*>(user_data);
    if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING))
        return;
    g_extension = extension;
    g_app_origin = g_variant_get_string(data, nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
