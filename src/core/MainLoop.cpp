/*
 * Hands a function to GLib's default main context as a one-shot idle source; the heap copy travels
 * as the source's data, and the destroy callback frees it.
 */
#include "core/MainLoop.h"

#include <glib.h>

#include <cstdio>
#include <exception>

namespace tessivar {

void post_to_main(std::function<void()> function) {
    auto* heap = new std::function<void()>(std::move(function));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            // An exception must not unwind through GLib's C frames.
            try {
                (*static_cast<std::function<void()>*>(data))();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "main loop: task failed: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "main loop: task failed\n");
            }
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace tessivar
