#pragma once

#include "crash/Client.h"
#include "ipc/Plugin.h"

#include <cstddef>
#include <memory>

namespace tessivar::plugins {

// "sentry": the page's crash-report relay. "breadcrumb" adds a page breadcrumb
// to the native scope; "envelope" sends a page envelope through the native
// client, to the built-in DSN only, whatever the envelope header names.
//
// Errors: "sentry.breadcrumb: ..." (not an object, larger than 16 KiB) and
// "sentry.envelope: ..." (missing, larger than 1 MiB, not a valid envelope).
class SentryPlugin final : public ipc::Plugin {
public:
    static constexpr std::size_t max_envelope_bytes = 1024 * 1024;
    static constexpr std::size_t max_breadcrumb_bytes = 16 * 1024;

    // A null or disabled client accepts everything and sends nothing.
    explicit SentryPlugin(std::shared_ptr<crash::Client> client);
};

} // namespace tessivar::plugins
