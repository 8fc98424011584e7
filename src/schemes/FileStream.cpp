/*
 * Wraps a FileDescriptor in a GObject type derived from GInputStream, so that C code can read the
 * file through GIO. The type supplies a read, a close and a finalize function, and the descriptor
 * moves into the instance once GObject has created it.
 */
#include "schemes/FileStream.h"

#include <new>
#include <utility>

namespace {

struct TessivarFileStream {
    GInputStream parent;
    // Made in init and destroyed in finalize: GObject knows nothing of C++ members.
    tessivar::FileDescriptor file;
};

struct TessivarFileStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(TessivarFileStream, tessivar_file_stream, G_TYPE_INPUT_STREAM)

gssize file_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                        GError** error) {
    auto* self = reinterpret_cast<TessivarFileStream*>(stream);
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
        return -1;
    // GIO expects the byte count here, where 0 means the end of the stream, or -1 with the error
    // set.
    auto got = self->file.read_some({static_cast<std::uint8_t*>(buffer), count});
    if (!got.is_error())
        return static_cast<gssize>(got.value());
    int code = got.error().code();
    g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "cannot read the file: %s", g_strerror(code));
    return -1;
}

gboolean file_stream_close(GInputStream* stream, GCancellable*, GError**) {
    auto* self = reinterpret_cast<TessivarFileStream*>(stream);
    // Leaves an empty descriptor behind rather than a destroyed one, because finalize still runs
    // the destructor on this member.
    self->file = {};
    return TRUE;
}

void file_stream_finalize(GObject* object) {
    auto* self = reinterpret_cast<TessivarFileStream*>(object);
    self->file.~FileDescriptor();
    G_OBJECT_CLASS(tessivar_file_stream_parent_class)->finalize(object);
}

void tessivar_file_stream_class_init(TessivarFileStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = file_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = file_stream_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = file_stream_close;
}

void tessivar_file_stream_init(TessivarFileStream* self) {
    // GObject hands over zeroed memory on which no constructor has run. Placement new makes the
    // member a live object, which the move assignment in file_stream_new needs.
    new (&self->file) tessivar::FileDescriptor();
}

} // namespace

namespace tessivar::schemes {

GInputStream* file_stream_new(FileDescriptor file) {
    auto* stream = static_cast<TessivarFileStream*>(g_object_new(tessivar_file_stream_get_type(), nullptr));
    stream->file = std::move(file);
    return G_INPUT_STREAM(stream);
}

} // namespace tessivar::schemes
