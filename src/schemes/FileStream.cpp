#include "schemes/FileStream.h"

#include <unistd.h>

#include <cerrno>

namespace {

struct TessivarFileStream {
    GInputStream parent;
    int fd;
};

struct TessivarFileStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(TessivarFileStream, tessivar_file_stream, G_TYPE_INPUT_STREAM)

gssize file_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                        GError** error) {
    auto* self = reinterpret_cast<TessivarFileStream*>(stream);
    for (;;) {
        if (g_cancellable_set_error_if_cancelled(cancellable, error))
            return -1;
        ssize_t got = ::read(self->fd, buffer, count);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        int code = errno;
        g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "cannot read the file: %s",
                    g_strerror(code));
        return -1;
    }
}

gboolean file_stream_close(GInputStream* stream, GCancellable*, GError**) {
    auto* self = reinterpret_cast<TessivarFileStream*>(stream);
    if (self->fd >= 0)
        ::close(self->fd);
    self->fd = -1;
    return TRUE;
}

void file_stream_finalize(GObject* object) {
    auto* self = reinterpret_cast<TessivarFileStream*>(object);
    if (self->fd >= 0)
        ::close(self->fd);
    G_OBJECT_CLASS(tessivar_file_stream_parent_class)->finalize(object);
}

void tessivar_file_stream_class_init(TessivarFileStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = file_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = file_stream_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = file_stream_close;
}

void tessivar_file_stream_init(TessivarFileStream* self) {
    self->fd = -1;
}

} // namespace

namespace tessivar::schemes {

GInputStream* file_stream_new(int fd) {
    auto* stream = static_cast<TessivarFileStream*>(g_object_new(tessivar_file_stream_get_type(), nullptr));
    stream->fd = fd;
    return G_INPUT_STREAM(stream);
}

} // namespace tessivar::schemes
